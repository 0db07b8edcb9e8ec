/*
 * Runs the form's four HTTP operations against a local test server and checks the request sent,
 * the result, the error report, the status label and the files left behind. Each operation has a
 * box form, which reports a failure in a dialog that m_dialogs records, and a NoMsgbox twin, which
 * reports it in a message argument; run() picks between them so one test body can cover both.
 * init() resets settings, recorder and leftover files before each row. The files have fixed names
 * in the current folder, so two runs must not share a working folder.
 */
#include "dblocation/SetInternetFrm.h"
#include "platform/DeploymentSettings.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestDialogs.h"

#include <optional>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <signal.h>
#include <sys/resource.h>

using testsupport::HttpTestServer;
using namespace std::chrono_literals;

namespace {

const QString kCaption = QStringLiteral("Mavo软件提示");
// The label keeps this text when an operation fails or aborts and is emptied when one succeeds, so
// the tests use it to tell the two endings apart.
const QString kDownloading = QStringLiteral("正在下载,请稍候....");
const QString kTestSite = QStringLiteral("http://www.example.com");
// Holds the same site as kTestSite, written out in full. init() puts kTestSite into the settings,
// so a change to one constant needs the same change in the other.
const QString kNetworkFailure = QStringLiteral(
    "网络出错,下载失败。请检查您的电脑是否能正常上网(请打开网址http://www.example.com检查能否正常上网)");

enum class Op { Fetch, Lookup, OwnAddress, Publish };

HttpTestServer::Reply ok(const QByteArray& body)
{
    // The members are status, body, headers and the delay before the reply. The time-out row
    // depends on the last one.
    return {200, body, {}, 0ms};
}

QByteArray addressReply(const QByteArray& address)
{
    // Well-formed XML as long as the address holds no markup. Rows that want a broken reply pass a
    // bad address or add text after the result.
    return "<html><body>" + address + "</body></html>";
}

// One operation, in its box form or as its twin; the result as text ("true"/"false" for the booleans).
QString run(TSetInternetForm& form, Op op, bool twin, const QString& base, QString& message,
            const QString& id = QStringLiteral("1001"), const QString& pwd = QStringLiteral("pw"),
            const QString& file = QStringLiteral("File1"))
{
    // Fetch and Publish return bool while the lookups return a string. Turning the booleans into
    // text lets a single QCOMPARE serve all four operations.
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    switch (op) {
    // Uses only base and message; the target file is always fetched.xml, which init() removes
    // before each row. In the box form message is left as the caller set it, here and in the other
    // cases.
    case Op::Fetch:
        return flag(
            twin ? form.GetHttpFileNoMsgbox(QStringLiteral("fetched.xml"), base + "/fetch.asp", message)
                 : form.GetHttpFile(QStringLiteral("fetched.xml"), base + "/fetch.asp"));
    case Op::Lookup:
        return twin ? form.GetInternetIPNoMsgbox(id, pwd, base, message) : form.GetInternetIP(id, pwd, base);
    case Op::OwnAddress:
        return twin ? form.GetLocalInternetIPNoMsgbox(base, message) : form.GetLocalInternetIP(base);
    case Op::Publish:
        return flag(twin ? form.SetInternetIPNoMsgbox(id, pwd, base, file, message)
                         : form.SetInternetIP(id, pwd, base, file));
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return {};
}

// What an operation gives when the service can't be used.
QString failedResult(Op op)
{
    // A failed lookup gives an empty string, so an empty address alone doesn't tell a failed
    // request from a reply without an address. Callers of the twin need the message for that.
    return op == Op::Fetch || op == Op::Publish ? QStringLiteral("false") : QString();
}

} // namespace

// Lets Op travel through the QVariant-based test columns. It has to stand at global scope, after
// the enum and before the first addColumn<Op> or QFETCH of it.
Q_DECLARE_METATYPE(Op)

class SetInternetFrmTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before each data row, not just once per test function, so a row can change
    // m_settings or leave a file without affecting the next.
    void init()
    {
        m_settings = platform::DeploymentSettings::defaults();
        // The request rows with Chinese text expect bytes of this code page, so the value can't be
        // left to the defaults.
        m_settings.codePage = 936;
        m_settings.networkTestSite = kTestSite;
        m_dialogs.emplace();
        // Both calls are needed: remove() deletes a file and rmdir() an empty folder, and
        // replyFileNotWritable leaves a folder under this name. Whichever doesn't apply fails
        // harmlessly, so neither result is checked.
        QFile::remove(QStringLiteral("123.XML"));
        QDir().rmdir(QStringLiteral("123.XML"));
        QFile::remove(QStringLiteral("fetched.xml"));
    }
    void cleanup() { m_dialogs.reset(); }

    void statusTextAtCreation()
    {
        // Built without settings, unlike most tests here, as only the initial label matters. Any
        // operation replaces this text.
        TSetInternetForm form;
        QCOMPARE(form.lblAwoke.text(), QStringLiteral("提醒"));
    }

    // The target column is the exact text after GET, so the rows fix the order of the parameters
    // and the escaping as well as the page name.
    void requestTarget_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("slash");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("target");

        QTest::newRow("lookup") << Op::Lookup << ""
                                << "1001"
                                << "pw"
                                << "" << QByteArray("/get.asp?ClientID=1001&Password=pw");
        // The separators & and = inside a value go out unescaped. The id "a&b=c" therefore reads
        // on the wire like an extra parameter b, and the row fixes that exact form.
        QTest::newRow("lookup, & and = as they are")
            << Op::Lookup << ""
            << "a&b=c"
            << "x=y&z"
            << "" << QByteArray("/get.asp?ClientID=a&b=c&Password=x=y&z");
        // Here the blank becomes %20, # becomes %23 and % becomes %25. A raw # would start a
        // fragment, and a raw % would look like the start of an escape.
        QTest::newRow("lookup, blank # % encoded")
            << Op::Lookup << ""
            << "shop 1"
            << "p#1%"
            << "" << QByteArray("/get.asp?ClientID=shop%201&Password=p%231%25");
        // The text is first encoded in code page 936, then each byte is escaped: the two
        // characters give D5 C5 and C8 FD. UTF-8 would give three bytes per character.
        QTest::newRow("lookup, non-ASCII in the ANSI code page")
            << Op::Lookup << "" << QStringLiteral("张三") << "pw"
            << "" << QByteArray("/get.asp?ClientID=%D5%C5%C8%FD&Password=pw");
        // The page is joined to the base with its own slash and the base isn't trimmed, so a base
        // ending in a slash gives two in a row.
        QTest::newRow("lookup, base ending in slash")
            << Op::Lookup << "/"
            << "1001"
            << "pw"
            << "" << QByteArray("//get.asp?ClientID=1001&Password=pw");
        QTest::newRow("own address") << Op::OwnAddress << ""
                                     << ""
                                     << ""
                                     << "" << QByteArray("/GetIP.asp");
        QTest::newRow("own address, base ending in slash") << Op::OwnAddress << "/"
                                                           << ""
                                                           << ""
                                                           << "" << QByteArray("//GetIP.asp");
        QTest::newRow("publish") << Op::Publish << ""
                                 << "1001"
                                 << "pw"
                                 << "File1" << QByteArray("/update.asp?ClientID=1001&Password=pw&File=File1");
        // Mixes both rules in one value: the two Chinese characters become CA FD BE DD in escaped
        // form, the blank becomes %20, and "1.mdb" stays as it is.
        QTest::newRow("publish, & = blank and non-ASCII")
            << Op::Publish << ""
            << "a=1"
            << "b&2" << QStringLiteral("数据 1.mdb")
            << QByteArray("/update.asp?ClientID=a=1&Password=b&2&File=%CA%FD%BE%DD%201.mdb");
        QTest::newRow("publish, base ending in slash")
            << Op::Publish << "/"
            << "1"
            << "2"
            << "3" << QByteArray("//update.asp?ClientID=1&Password=2&File=3");
    }
    void requestTarget()
    {
        QFETCH(Op, op);
        QFETCH(QString, slash);
        QFETCH(QString, id);
        QFETCH(QString, pwd);
        QFETCH(QString, file);
        QFETCH(QByteArray, target);

        HttpTestServer server;
        // A usable reply for all the operations, so that the check for no dialogs at the end holds
        // for lookups and publication alike.
        server.setDefaultReply(ok(addressReply("61.144.10.2")));
        TSetInternetForm form(m_settings);
        QString message;
        run(form, op, false, server.url(slash), message, id, pwd, file);

        const auto requests = server.requests();
        // QCOMPARE returns from the test on a mismatch, so this also guards the index on the next
        // line.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].requestLine(), "GET " + target + " HTTP/1.1");
        QCOMPARE(m_dialogs->messages.size(), 0);
    }

    // All these replies arrive with status 200. An empty expected address therefore means that the
    // reply was read and held no address, not that the request failed.
    void lookupReadsTheBody_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("address");

        QTest::newRow("server address") << Op::Lookup << addressReply("61.144.10.2") << "61.144.10.2";
        QTest::newRow("own address") << Op::OwnAddress << addressReply("61.144.10.2") << "61.144.10.2";
        // White space around the text is trimmed, line breaks included, and the content needn't
        // look like an IP address.
        QTest::newRow("host name with white space around")
            << Op::Lookup
            << QByteArray("<html>\r\n  <body>\r\n    shop.example.net\r\n  </body>\r\n</html>\r\n")
            << "shop.example.net";
        // The six bytes are three characters in GBK. The XML declaration alone makes them
        // readable; the same bytes without it give no address in a later row.
        QTest::newRow("declared GBK")
            << Op::Lookup
            << QByteArray("<?xml version=\"1.0\" "
                          "encoding=\"GBK\"?><html><body>\xB7\xFE\xCE\xF1\xC6\xF7</body></html>")
            << QStringLiteral("服务器");
        // The unclosed br and p elements make this ill-formed as XML, so nothing is taken from it,
        // not even the text before the error.
        QTest::newRow("ordinary HTML page, not XML")
            << Op::Lookup
            << QByteArray("<html><head><title>Error</title></head><body><p>Unknown client<br></body></html>")
            << "";
        // Well-formed, but XML names are case-sensitive, so BODY isn't the body element looked
        // for.
        QTest::newRow("upper-case HTML root")
            << Op::OwnAddress << QByteArray("<HTML><BODY>61.144.10.2</BODY></HTML>") << "";
        QTest::newRow("no body element") << Op::Lookup << QByteArray("<html><head/></html>") << "";
        QTest::newRow("empty reply") << Op::Lookup << QByteArray() << "";
        // Not well-formed: no address, rather than garbage that the resolver would join to "File1".
        QTest::newRow("GBK bytes without a declaration")
            << Op::Lookup << QByteArray("<html><body>\xB7\xFE\xCE\xF1\xC6\xF7</body></html>") << "";
        QTest::newRow("undeclared entity") << Op::OwnAddress << addressReply("1.2.3.4&nbsp;") << "";
        QTest::newRow("two root elements")
            << Op::Lookup << addressReply("1.2.3.4") + addressReply("5.6.7.8") << "";
        QTest::newRow("text after the root") << Op::Lookup << addressReply("1.2.3.4") + "trailing"
                                             << "";
        // Found by fuzzing: this reply overflowed the stack.
        QTest::newRow("70,000 nested elements")
            << Op::Lookup
            << "<html><body>" + QByteArray("<b>").repeated(70000) + "1.2.3.4" +
                   QByteArray("</b>").repeated(70000) + "</body></html>"
            << "1.2.3.4";
    }
    void lookupReadsTheBody()
    {
        QFETCH(Op, op);
        QFETCH(QByteArray, body);
        QFETCH(QString, address);

        HttpTestServer server;
        server.setDefaultReply(ok(body));
        TSetInternetForm form(m_settings);
        // Starts with text in it, so the check below proves that the operation clears the message
        // on success rather than just leaving it alone.
        QString message = QStringLiteral("stale");
        QCOMPARE(run(form, op, true, server.url(), message), address);
        // Holds for the unreadable replies too: a reply without an address isn't reported as an
        // error.
        QCOMPARE(message, QString());
        QCOMPARE(form.lblAwoke.text(), QString());
        QVERIFY(!QFile::exists(QStringLiteral("123.XML")));

        // Repeats the lookup on the same form, which also shows that the first call left nothing
        // behind to upset a second.
        QCOMPARE(run(form, op, false, server.url(), message), address);
        QCOMPARE(m_dialogs->messages.size(), 0);
        QVERIFY(!QFile::exists(QStringLiteral("123.XML")));
    }

    // Tries three external references in one reply: the DTD itself, an entity on the server and an
    // entity naming a local file. None may be loaded, whatever address comes back.
    void doctypeFetchesNothing()
    {
        HttpTestServer server;
        const QByteArray dtd = server.url("/evil.dtd").toUtf8();
        // Both entities are used in the body, so a parser that expanded them would put their
        // content where the address is read from.
        server.setReply("/get.asp", ok("<!DOCTYPE html SYSTEM \"" + dtd + "\" [<!ENTITY xxe SYSTEM \"" + dtd +
                                       "\"><!ENTITY file SYSTEM \"file:///etc/passwd\">]>"
                                       "<html><body>&xxe;&file;</body></html>"));
        server.setReply("/evil.dtd", ok("<!ENTITY leak \"leaked\">"));
        TSetInternetForm form(m_settings);
        const QString address = form.GetInternetIP(QStringLiteral("1"), QStringLiteral("2"), server.url());
        // Only forbids the content of the two entities; the address itself isn't fixed. "root" is
        // a word to expect in the local file and "leaked" is in the served DTD.
        QVERIFY2(!address.contains(QStringLiteral("root")) && !address.contains(QStringLiteral("leaked")),
                 qPrintable(address));
        // The one request is the lookup. A second would be a fetch of the DTD or of the entity
        // that shares its URL.
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(!QFile::exists(QStringLiteral("123.XML")));
    }

    // Publication judges by the HTTP exchange alone and doesn't look at the body, so even a
    // refusal sent with status 200 counts as success.
    void publicationSucceedsWhateverTheReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("refusal in a normal reply") << addressReply("wrong password");
        QTest::newRow("not XML") << QByteArray("<p>ok");
        QTest::newRow("empty") << QByteArray();
    }
    void publicationSucceedsWhateverTheReply()
    {
        QFETCH(QByteArray, body);
        HttpTestServer server;
        server.setDefaultReply(ok(body));
        TSetInternetForm form(m_settings);
        QVERIFY(form.SetInternetIP(QStringLiteral("1001"), QStringLiteral("pw"), server.url(),
                                   QStringLiteral("File1")));
        QCOMPARE(m_dialogs->messages.size(), 0);
        QCOMPARE(form.lblAwoke.text(), QString());
        QVERIFY(!QFile::exists(QStringLiteral("123.XML")));
    }

    void networkFailure_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("twin");
        // Five failures in two forms give ten rows, and the test body runs all four operations in
        // each.
        for (const char* failure : {"404", "500", "redirect", "refused", "time-out"}) {
            QTest::addRow("%s, box", failure) << QString::fromLatin1(failure) << false;
            QTest::addRow("%s, twin", failure) << QString::fromLatin1(failure) << true;
        }
    }
    void networkFailure()
    {
        QFETCH(QString, failure);
        QFETCH(bool, twin);

        HttpTestServer server;
        // A good reply waits behind the redirect, so a client that followed it would return an
        // address and fail the comparison as well as the final check on paths.
        server.setReply("/moved", ok(addressReply("61.144.10.2")));
        // The 404 carries a readable address on purpose: the status has to decide, not the body.
        if (failure == QLatin1String("404"))
            server.setDefaultReply({404, addressReply("61.144.10.2"), {}, 0ms});
        else if (failure == QLatin1String("500"))
            server.setDefaultReply({500, "error", {}, 0ms});
        else if (failure == QLatin1String("redirect"))
            server.setDefaultReply({302, {}, {{"Location", server.url("/moved").toUtf8()}}, 0ms});
        else if (failure == QLatin1String("time-out"))
            server.setDefaultReply({200, addressReply("61.144.10.2"), {}, 60s});
        // Far below the 60 s delay of the time-out row, so the client gives up first. Four
        // operations then cost a little over a second.
        m_settings.httpTimeoutMs = 300;
        // Taken while the server still runs. Once it has stopped, this address points to a port
        // where nothing listens, which gives the refused connection.
        const QString base = server.url();
        if (failure == QLatin1String("refused"))
            server.stop();

        TSetInternetForm form(m_settings);
        for (Op op : {Op::Fetch, Op::Lookup, Op::OwnAddress, Op::Publish}) {
            // The recorder lives for the whole row, so without this the count of one dialog would
            // hold only for the first operation.
            m_dialogs->messages.clear();
            QString message = QStringLiteral("stale");
            QCOMPARE(run(form, op, twin, base, message), failedResult(op));
            if (twin) {
                QCOMPARE(message, kNetworkFailure);
                QCOMPARE(m_dialogs->messages.size(), 0);
            } else {
                QCOMPARE(m_dialogs->messages.size(), 1);
                QCOMPARE(m_dialogs->messages[0].text, kNetworkFailure);
                QCOMPARE(m_dialogs->messages[0].caption, kCaption);
                QCOMPARE(m_dialogs->messages[0].flags, platform::MB_ICONINFORMATION);
            }
            // The label isn't emptied on failure, in contrast to a success.
            QCOMPARE(form.lblAwoke.text(), kDownloading);
            QVERIFY(!QFile::exists(QStringLiteral("123.XML")));
            QVERIFY(!QFile::exists(QStringLiteral("fetched.xml")));
        }
        // Looks at the whole row's requests, since any of the four operations could have followed
        // the redirect.
        for (const auto& request : server.requests())
            QVERIFY2(request.path != "/moved", "a redirect was followed");
    }

    // The old reply must go even though the download fails, or its address could later pass for
    // the service's answer.
    void publicationRemovesAStaleReplyFile()
    {
        QFile stale(QStringLiteral("123.XML"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(addressReply("10.0.0.1"));
        stale.close();

        HttpTestServer server;
        server.setDefaultReply({404, {}, {}, 0ms});
        TSetInternetForm form(m_settings);
        QString message;
        QVERIFY(!form.SetInternetIPNoMsgbox(QStringLiteral("1"), QStringLiteral("2"), server.url(),
                                            QStringLiteral("3"), message));
        QCOMPARE(message, kNetworkFailure);
        QVERIFY(!QFile::exists(QStringLiteral("123.XML")));
    }

    void failedLookupIgnoresAStaleReplyFile()
    {
        QFile stale(QStringLiteral("123.XML"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(addressReply("10.0.0.1"));
        stale.close();

        HttpTestServer server;
        server.setDefaultReply({500, {}, {}, 0ms});
        TSetInternetForm form(m_settings);
        QString message;
        QCOMPARE(form.GetInternetIPNoMsgbox(QStringLiteral("1"), QStringLiteral("2"), server.url(), message),
                 QString());
        QCOMPARE(message, kNetworkFailure);
    }

    // Fetch has no row because it writes to the name its caller gives, not to the reply file.
    void replyFileNotWritable_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<bool>("twin");
        QTest::newRow("lookup, box") << Op::Lookup << false;
        QTest::newRow("lookup, twin") << Op::Lookup << true;
        QTest::newRow("own address, twin") << Op::OwnAddress << true;
        QTest::newRow("publish, box") << Op::Publish << false;
        QTest::newRow("publish, twin") << Op::Publish << true;
    }
    void replyFileNotWritable()
    {
        QFETCH(Op, op);
        QFETCH(bool, twin);
        // A folder in the reply file's place: the service answers but the reply can't be written.
        QVERIFY(QDir().mkdir(QStringLiteral("123.XML")));

        HttpTestServer server;
        server.setDefaultReply(ok(addressReply("61.144.10.2")));
        TSetInternetForm form(m_settings);
        QString message;
        QCOMPARE(run(form, op, twin, server.url(), message), failedResult(op));
        // Shows that the service was reached and the failure came afterwards, on writing. The user
        // sees the same text as for a network error.
        QCOMPARE(server.requests().size(), 1);
        if (twin) {
            QCOMPARE(message, kNetworkFailure);
        } else {
            QCOMPARE(m_dialogs->messages.size(), 1);
            QCOMPARE(m_dialogs->messages[0].text, kNetworkFailure);
        }
        // The client clears away old reply files, but a folder in that place must survive the
        // attempt.
        QVERIFY(QFileInfo(QStringLiteral("123.XML")).isDir());
        // Lists the whole current folder, so the test program has to run in a folder with no other
        // files, including a log or the program itself.
        QCOMPARE(QDir().entryList(QDir::Files), QStringList()); // no temporary left behind
    }

    void fileSizeLimitFailsTheDownload()
    {
        QTemporaryDir dir;
        // Three bytes, well under the child's limit, and under the name that the child downloads
        // to.
        QFile old(dir.filePath(QStringLiteral("reply.xml")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();

        HttpTestServer server;
        // 12 bytes of opening tags, 200 digits and 14 bytes of closing tags make 226 bytes, far
        // over the limit of 16.
        server.setDefaultReply(ok(addressReply(QByteArray(200, '1'))));

        QProcess child;
        child.setProgram(QStringLiteral(QUANDEL_SETINTERNET_CHILD));
        child.setArguments({server.url()});
        child.setWorkingDirectory(dir.path());
        // Runs in the child between fork and exec, so the test process keeps its own limits. The
        // ignored signal and the limit both survive the exec. The limit covers regular files, not
        // pipes, so the child can still print its longer messages.
        child.setChildProcessModifier([] {
            // Writes past 16 bytes then fail with EFBIG instead of killing the child.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{16, 16};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        child.start();
        QVERIFY(child.waitForFinished(60000));
        // Death by a signal would show here as a crash, so this confirms that the oversized write
        // came back as an error.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        // The child builds its form without m_settings, so the message names the site from the
        // default settings and kNetworkFailure can't be used.
        const QString expected =
            QStringLiteral("网络出错,下载失败。请检查您的电脑是否能正常上网(请打开网址") +
            platform::DeploymentSettings::defaults().networkTestSite + QStringLiteral("检查能否正常上网)");
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
        // The output ends in a line break, so split() adds an empty fifth item that mid() drops.
        // The empty third line is the failed lookup's address.
        QCOMPARE(lines.mid(0, 4), QStringList({"false", expected, "", expected}));
        // Both the download and the lookup reached the server, so both failures come from writing.
        QCOMPARE(server.requests().size(), 2);
        // The old file is untouched and nothing half-written is left.
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"reply.xml"}));
    }

    void fetchWritesTheBodyByteForByte()
    {
        static const char raw[] = "\x00\x01<html>\xD5\xC5\r\n\xFF";
        // The first byte is NUL, so the length must be given or the array would come out empty.
        // The subtraction drops the literal's own terminator, which leaves 13 bytes.
        const QByteArray body(raw, sizeof raw - 1);
        QFile existing(QStringLiteral("fetched.xml"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // Longer than the new body, so an overwrite that didn't cut the file short would leave x's
        // after byte 13.
        existing.write(QByteArray(1000, 'x'));
        existing.close();

        HttpTestServer server;
        server.setReply("/fetch.asp", ok(body));
        TSetInternetForm form(m_settings);
        QString message = QStringLiteral("stale");
        QVERIFY(form.GetHttpFileNoMsgbox(QStringLiteral("fetched.xml"), server.url("/fetch.asp"), message));
        QCOMPARE(message, QString());
        QCOMPARE(form.lblAwoke.text(), QString());
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), body);
        existing.close();
        QFile::remove(QStringLiteral("fetched.xml"));
    }

    // An address counts as blank when it holds nothing but spaces and control characters, not only
    // when it is empty.
    void blankUrlAborts_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("twin");
        for (const auto& [name, url] :
             {std::pair{"empty", QString()}, std::pair{"blanks", QStringLiteral("   ")},
              std::pair{"control characters", QStringLiteral("\t\r\n\x01 \x1f")}}) {
            QTest::addRow("%s, box", name) << url << false;
            QTest::addRow("%s, twin", name) << url << true;
        }
    }
    void blankUrlAborts()
    {
        QFETCH(QString, url);
        QFETCH(bool, twin);
        TSetInternetForm form(m_settings);
        QString message = QStringLiteral("stale");
        if (twin) {
            // The message must be set before the exception leaves, as the caller has no return
            // value to go by. The box form shows its dialog before throwing in the same way.
            QVERIFY_THROWS_EXCEPTION(platform::Abort,
                                     form.GetHttpFileNoMsgbox(QStringLiteral("fetched.xml"), url, message));
            QCOMPARE(message, QStringLiteral("参数出错,请检查!"));
            QCOMPARE(m_dialogs->messages.size(), 0);
        } else {
            QVERIFY_THROWS_EXCEPTION(platform::Abort, form.GetHttpFile(QStringLiteral("fetched.xml"), url));
            QCOMPARE(m_dialogs->messages.size(), 1);
            QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("参数出错,请检查!"));
            QCOMPARE(m_dialogs->messages[0].caption, kCaption);
            QCOMPARE(m_dialogs->messages[0].flags, platform::MB_ICONINFORMATION);
        }
        // The label changes before the address is checked, so an abort leaves the downloading text
        // in place.
        QCOMPARE(form.lblAwoke.text(), kDownloading);
        QVERIFY(!QFile::exists(QStringLiteral("fetched.xml")));
    }

    // The blank test ignores surrounding white space, but the address that is sent keeps it: the
    // trailing space arrives as %20.
    void urlNotStrippedBeforeFetching()
    {
        HttpTestServer server;
        server.setDefaultReply(ok("x"));
        TSetInternetForm form(m_settings);
        QString message;
        QVERIFY(form.GetHttpFileNoMsgbox(QStringLiteral("fetched.xml"), server.url("/fetch.asp "), message));
        // value(0) gives an empty request when none arrived, so that case fails the comparison
        // instead of indexing out of range.
        QCOMPARE(server.requests().value(0).target, QByteArray("/fetch.asp%20"));
        QFile::remove(QStringLiteral("fetched.xml"));
    }

private:
    platform::DeploymentSettings m_settings = platform::DeploymentSettings::defaults();
    // Optional so that init() and cleanup() can create and destroy the recorder around each row.
    // Between rows it is empty and must not be dereferenced.
    std::optional<testsupport::TestDialogs> m_dialogs;
};

// Creates a QCoreApplication but no GUI application, so the form and its label have to work
// without one.
QTEST_GUILESS_MAIN(SetInternetFrmTest)
#include "SetInternetFrmTest.moc"
