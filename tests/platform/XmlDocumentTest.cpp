#include "platform/XmlDocument.h"
#include "platform/Error.h"

#include <optional>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

QByteArray utf16le(const QString& text)
{
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

QByteArray utf16be(const QString& text)
{
    QByteArray out("\xFE\xFF", 2);
    for (QChar c : text) {
        out.append(static_cast<char>(c.unicode() >> 8));
        out.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return out;
}

} // namespace

class XmlDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void bodyText_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<std::optional<QString>>("text");

        const auto none = std::optional<QString>();
        auto text = [](const QString& s) { return std::optional<QString>(s); };

        QTest::newRow("address") << QByteArray("<html><body>61.144.10.2</body></html>")
                                 << text("61.144.10.2");
        QTest::newRow("white space at the ends trimmed")
            << QByteArray("<html>\r\n<body>\r\n  61.144.10.2 \t\r\n</body>\r\n</html>\r\n")
            << text("61.144.10.2");
        QTest::newRow("inner white space kept")
            << QByteArray("<html><body> a  b </body></html>") << text("a  b");
        QTest::newRow("all descendant text")
            << QByteArray("<html><body>61.<b>144</b>.<i><u>10</u></i>.2<!-- no -->"
                          "<?pi no?></body></html>")
            << text("61.144.10.2");
        QTest::newRow("entities and CDATA")
            << QByteArray("<html><body>a&amp;b&#x41;&lt;<![CDATA[ <c> ]]></body></html>")
            << text("a&bA< <c> ");
        QTest::newRow("empty body") << QByteArray("<html><body/></html>") << text("");
        QTest::newRow("first of two bodies")
            << QByteArray("<html><body>a</body><body>b</body></html>") << text("a");
        QTest::newRow("no body") << QByteArray("<html><head>a</head></html>") << none;
        QTest::newRow("upper-case root") << QByteArray("<HTML><BODY>61.144.10.2</BODY></HTML>") << none;
        QTest::newRow("upper-case body") << QByteArray("<html><BODY>61.144.10.2</BODY></html>") << none;
        QTest::newRow("html not at the root") << QByteArray("<x><html><body>a</body></html></x>") << none;
        QTest::newRow("body below another element")
            << QByteArray("<html><div><body>a</body></div></html>") << none;

        QTest::newRow("UTF-8 when none declared")
            << QByteArray("<html><body>\xE5\xBC\xA0\xE4\xB8\x89</body></html>")
            << text(QStringLiteral("张三"));
        QTest::newRow("UTF-8 declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><html><body>\xE5\xBC\xA0</body></html>")
            << text(QStringLiteral("张"));
        QTest::newRow("UTF-8 byte order mark")
            << QByteArray("\xEF\xBB\xBF<html><body>\xE5\xBC\xA0</body></html>") << text(QStringLiteral("张"));
        QTest::newRow("GBK declared")
            << QByteArray(
                   "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<html><body>\xD5\xC5\xC8\xFD</body></html>")
            << text(QStringLiteral("张三"));
        QTest::newRow("gb2312 declared, read as code page 936")
            << QByteArray(
                   "<?xml version='1.0' encoding='gb2312' ?><html><body>\xD5\xC5\xE9\x46</body></html>")
            << text(QStringLiteral("张镕"));
        QTest::newRow("ISO-8859-1 declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><html><body>caf\xE9</body></html>")
            << text(QStringLiteral("café"));
        QTest::newRow("UTF-16 with byte order mark")
            << utf16le(QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"UTF-16\"?><html><body>张三</body></html>"))
            << text(QStringLiteral("张三"));

        QTest::newRow("UTF-16 BE with byte order mark")
            << utf16be(QStringLiteral("<html><body>张三</body></html>")) << text(QStringLiteral("张三"));
        QTest::newRow("UTF-16 LE without byte order mark")
            << utf16le(QStringLiteral("<html><body>a</body></html>")).mid(2) << text("a");
        QTest::newRow("DOCTYPE without entities skipped")
            << QByteArray("<!DOCTYPE html><html><body>1.2.3.4</body></html>") << text("1.2.3.4");
        QTest::newRow("comments and white space around the root")
            << QByteArray("<!-- a -->\r\n<html><body>1.2.3.4</body></html>\r\n<!-- b -->\r\n")
            << text("1.2.3.4");

        // Found by fuzzing: a reply this deep crashed the program when its text was gathered by recursion.
        const int depth = 70000;
        QTest::newRow("70,000 nested elements")
            << QByteArray("<html><body>") + QByteArray("<a>").repeated(depth) + "1.2.3.4" +
                   QByteArray("</a>").repeated(depth) + "</body></html>"
            << text("1.2.3.4");
    }
    void bodyText()
    {
        QFETCH(QByteArray, xml);
        QFETCH(std::optional<QString>, text);
        platform::XmlDocument doc;
        doc.load(xml);
        QCOMPARE(doc.selectSingleNodeText(QStringLiteral("/html/body")), text);
    }

    void notReadable_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("ordinary HTML page")
            << QByteArray("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head>"
                          "<body><p>1.2.3.4<br></body></html>");
        QTest::newRow("plain text") << QByteArray("61.144.10.2");
        QTest::newRow("unclosed declaration") << QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"<html/>");
        QTest::newRow("unknown encoding") << QByteArray(
            "<?xml version=\"1.0\" encoding=\"x-no-such-charset\"?><html><body>a</body></html>");
        QTest::newRow("encoding that is no name")
            << QByteArray("<?xml version=\"1.0\" encoding=\"../../x\"?><html><body>a</body></html>");
        QTest::newRow("encoding without quotes")
            << QByteArray("<?xml version=\"1.0\" encoding=GBK?><html><body>a</body></html>");

        // Not well-formed, so no text: the reply is read strictly.
        QTest::newRow("GBK bytes without a declaration")
            << QByteArray("<html><body>1.2.3.4\xb7\xfe\xce\xf1\xc6\xf7</body></html>");
        QTest::newRow("bytes invalid in the declared encoding")
            << QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?><html><body>a\x81</body></html>");
        QTest::newRow("cut-off UTF-8") << QByteArray("<html><body>\xe5\xbc</body></html>");
        QTest::newRow("odd-length UTF-16") << utf16le(QStringLiteral("<html><body>a</body></html>")) + 'x';
        QTest::newRow("undeclared entity") << QByteArray("<html><body>1.2.3.4&nbsp;</body></html>");
        QTest::newRow("undeclared entity, external DTD")
            << QByteArray("<!DOCTYPE html SYSTEM \"x.dtd\"><html><body>1.2.3.4&nbsp;</body></html>");
        QTest::newRow("two root elements")
            << QByteArray("<html><body>a</body></html><html><body>b</body></html>");
        QTest::newRow("text after the root") << QByteArray("<html><body>1.2.3.4</body></html>garbage");
        QTest::newRow("text before the root") << QByteArray("x<html><body>1.2.3.4</body></html>");
        QTest::newRow("control character") << QByteArray("<html><body>1.2.3.4\x01</body></html>");
        QTest::newRow("unclosed element") << QByteArray("<html><body>1.2.3.4</html>");
        QTest::newRow("attribute twice") << QByteArray("<html a=\"1\" a=\"2\"><body>x</body></html>");
        QTest::newRow("]]> in text") << QByteArray("<html><body>a]]>b</body></html>");
        // Found by fuzzing: 70,000 elements opened and never closed.
        QTest::newRow("70,000 unclosed elements")
            << QByteArray("<html><body>") + QByteArray("<a>").repeated(70000) + "1.2.3.4";

        // A DOCTYPE that declares entities is refused: nothing is read from outside, nothing expanded.
        QTest::newRow("external entity not fetched")
            << QByteArray("<!DOCTYPE html SYSTEM \"file:///etc/passwd\" [<!ENTITY xxe SYSTEM "
                          "\"file:///etc/passwd\">]>"
                          "<html><body>&xxe;</body></html>");
        QTest::newRow("internal entities not expanded")
            << QByteArray("<!DOCTYPE html [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                          "<html><body>&b;</body></html>");
    }
    void notReadable()
    {
        QFETCH(QByteArray, xml);
        platform::XmlDocument doc;
        doc.load(QByteArray("<html><body>old</body></html>"));
        QVERIFY_THROWS_EXCEPTION(platform::Error, doc.load(xml));
        // Nothing of the previous document survives a failed load.
        QCOMPARE(doc.selectSingleNodeText(QStringLiteral("/html/body")), std::optional<QString>());
    }

    void loadFile()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("reply.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "<?xml version=\"1.0\" encoding=\"GBK\"?><html><body>\xB7\xFE\xCE\xF1\xC6\xF7</body></html>");
        file.close();

        platform::XmlDocument doc;
        doc.loadFile(file.fileName());
        QCOMPARE(doc.selectSingleNodeText(QStringLiteral("/html/body")),
                 std::optional<QString>(QStringLiteral("服务器")));
        QVERIFY_THROWS_EXCEPTION(platform::Error, doc.loadFile(dir.filePath("missing.xml")));
        QVERIFY_THROWS_EXCEPTION(platform::Error, doc.loadFile(dir.path())); // a folder
    }

    void invalidXPath()
    {
        platform::XmlDocument doc;
        doc.load(QByteArray("<html/>"));
        QVERIFY_THROWS_EXCEPTION(platform::Error, doc.selectSingleNodeText(QStringLiteral("/html[")));
    }
};

QTEST_GUILESS_MAIN(XmlDocumentTest)
#include "XmlDocumentTest.moc"
