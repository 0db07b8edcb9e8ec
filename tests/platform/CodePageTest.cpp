/*
 * Checks the conversion between QString and the bytes of numbered code pages, in both directions.
 * One table of rows serves both the whole-string functions and the piecewise Encoder, so the two
 * must agree byte for byte. Lossy conversion puts "?" for what it can't represent, while
 * decodeStrict() gives no value at all for malformed bytes. An unknown code page is an exception
 * when encoding, and isSupported() answers the question beforehand.
 */
#include "platform/CodePage.h"
#include "platform/Error.h"

#include <QTest>

using platform::CodePage::decode;
using platform::CodePage::encode;

class CodePageTest : public QObject {
    Q_OBJECT
private slots:
    void convert_data();
    void convert();
    // Shares the rows of convert(), so a row added there is tested in pieces as well.
    void encodeInPieces_data() { convert_data(); }
    void encodeInPieces();
    void unknownCodePageIsAnError();
    void decodeStrict_data();
    void decodeStrict();
    void supportedCodePages();
};

void CodePageTest::convert_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Differs from text where the encoding lost something: what became "?" reads back as "?".
    QTest::addColumn<QString>("back"); // what the bytes read as

    QTest::newRow("GBK") << 936 << "阶梯.txt" << QByteArray("\xbd\xd7\xcc\xdd.txt") << "阶梯.txt";
    // The character takes two UTF-16 units but gives a single "?", so a surrogate pair has to be
    // replaced as one character.
    QTest::newRow("GBK, outside the BMP")
        << 936 << QString::fromUtf8("a\xF0\x9F\x98\x80z") << QByteArray("a?z") << "a?z";
    QTest::newRow("GBK, lone surrogate") << 936 << QString(QChar(0xD800)) + "x" << QByteArray("?x") << "?x";
    QTest::newRow("Western") << 1252 << "café" << QByteArray("caf\xe9") << "café";
    QTest::newRow("Western can't hold Chinese") << 1252 << "钟1" << QByteArray("?1") << "?1";
    QTest::newRow("UTF-8") << 65001 << "钟" << QByteArray("\xe9\x92\x9f") << "钟";
    QTest::newRow("empty") << 936 << "" << QByteArray() << "";
}

void CodePageTest::convert()
{
    QFETCH(int, codePage);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, back);
    QCOMPARE(encode(text, codePage), bytes);
    QCOMPARE(decode(bytes, codePage), back);
}

// Cut anywhere, even between the halves of a surrogate pair, the pieces give the bytes of the whole.
void CodePageTest::encodeInPieces()
{
    QFETCH(int, codePage);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // Includes both ends, so one piece is empty at the first and last cut. "a", the emoji and "z"
    // make four UTF-16 units, and cut 2 falls inside the pair.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        platform::CodePage::Encoder encoder(codePage);
        QByteArray out;
        encoder.encode(QStringView(text).first(cut), out);
        encoder.encode(QStringView(text).sliced(cut), out);
        // The encoder has to hold back a high surrogate at the end of a piece until the next one
        // shows its partner. finish() closes the text and must come after the last piece.
        encoder.finish(out);
        QCOMPARE(out, bytes);
    }
    // Here no partner ever comes, so the held-back half turns into "?" by the time finish()
    // returns.
    platform::CodePage::Encoder lone(936);
    QByteArray out;
    lone.encode(QString(QChar(0xD800)), out);
    lone.finish(out);
    QCOMPARE(out, QByteArray("?"));
}

void CodePageTest::unknownCodePageIsAnError()
{
    QVERIFY_THROWS_EXCEPTION(platform::Error, encode(u"x", 99999));
    // A byte sequence the code page doesn't define reads as "?", the rest as it is.
    QCOMPARE(decode("a\xffz", 936), QStringLiteral("a?z"));
    QCOMPARE(decode("a\x81", 936), QStringLiteral("a?")); // cut off after a lead byte
}

// The charset is given by name here, not by number as in the other functions.
void CodePageTest::decodeStrict_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");
    QTest::newRow("GBK") << QByteArray("CP936") << QByteArray("\xd5\xc5\xc8\xfd") << true << "张三";
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray("\xe5\xbc\xa0") << true << "张";
    QTest::newRow("empty") << QByteArray("UTF-8") << QByteArray() << true << "";
    // D5 announces a two-byte UTF-8 sequence, but C5 isn't a continuation byte. The readable "1.2"
    // before it isn't returned either.
    QTest::newRow("GBK bytes read as UTF-8")
        << QByteArray("UTF-8") << QByteArray("1.2\xd5\xc5") << false << "";
    QTest::newRow("UTF-8 cut off") << QByteArray("UTF-8") << QByteArray("a\xe5\xbc") << false << "";
    // C0 AF would be a slash spelled in two bytes; UTF-8 allows only the shortest form.
    QTest::newRow("UTF-8 overlong") << QByteArray("UTF-8") << QByteArray("\xc0\xaf") << false << "";
    // These bytes would spell U+D800, a surrogate, which UTF-8 may not encode.
    QTest::newRow("UTF-8 surrogate") << QByteArray("UTF-8") << QByteArray("\xed\xa0\x80") << false << "";
    QTest::newRow("GBK lead byte at the end") << QByteArray("CP936") << QByteArray("a\x81") << false << "";
    QTest::newRow("UTF-16 LE odd length") << QByteArray("UTF-16LE") << QByteArray("a\0b") << false << "";
}

void CodePageTest::decodeStrict()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    const std::optional<QString> got = platform::CodePage::decodeStrict(bytes, charset.constData());
    // Comes before the text is compared, so the optional is dereferenced only when it holds a
    // value.
    QCOMPARE(got.has_value(), valid);
    if (valid)
        QCOMPARE(*got, text);
}

void CodePageTest::supportedCodePages()
{
    QVERIFY(platform::CodePage::isSupported(936));
    QVERIFY(platform::CodePage::isSupported(65001));
    QVERIFY(platform::CodePage::isSupported(1252));
    QVERIFY(!platform::CodePage::isSupported(99999));
    QVERIFY(!platform::CodePage::isSupported(0));
    QVERIFY(!platform::CodePage::isSupported(-936));
}

// No application object is created, so the conversions must work without one.
QTEST_APPLESS_MAIN(CodePageTest)
#include "CodePageTest.moc"
