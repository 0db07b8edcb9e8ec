// The string operations of TPowerDes: key preparation, zero fill, the hexadecimal form and its errors.

#include "cipher/MavoDesUnt.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "tests/support/ErrorOf.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <climits>
#include <optional>
#include <thread>

namespace {

// Both messages are compared whole. This one comes from enciphering, while the next is shared by
// PowerDecry, HexTextToInt and PowerDecryText.
const QString kLastByteZero = QStringLiteral("错误：最后一个字符为空！");
const QString kNotHex = QStringLiteral("错误：不是十六进制的字符串！");

// The key of the published variable-plaintext answers: under it 80 00 .. 00 enciphers to 95F8A5E5DD31D900.
const QByteArray kKey01("\x01\x01\x01\x01\x01\x01\x01\x01", 8);

// The size is passed because a QByteArray built from a bare literal ends at its first zero byte,
// which would cut most of the inputs below short.
QByteArray bytes(const char* data, qsizetype size)
{
    return QByteArray(data, size);
}

using testsupport::errorOf;

TEST(PowerDes, RoundTripsTextsWithInnerZeroBytesUnderKeysOfAnyLength)
{
    const QRegularExpression upperHex(QStringLiteral("^[0-9A-F]*$"));
    // One object serves all the keys. Each call is given its key, so a result must not depend on
    // the key used before.
    TPowerDes des;
    // Lengths 0 to 17 cover no block, one and two full blocks and the partly filled ones between.
    // Key lengths 0 to 10 cover empty, short, exact and overlong keys.
    for (int length = 0; length <= 17; ++length) {
        for (int keyLength = 0; keyLength <= 10; ++keyLength) {
            QByteArray text(length, '\0');
            for (int i = 0; i < length; ++i)
                text[i] = i % 3 == 1 ? '\0' : char(0x41 + 37 * i + keyLength);
            // Without this byte a text of length 2 would end in the zero set at index 1, and
            // enciphering would refuse it.
            if (length > 0)
                text[length - 1] = char(0xA0 + length); // never zero, above 0x7F
            // The key bytes fall from 0xF0 to at lowest 0x8D, so each is negative where char is
            // signed.
            QByteArray key(keyLength, '\0');
            for (int i = 0; i < keyLength; ++i)
                key[i] = char(0xF0 - 11 * i);
            SCOPED_TRACE("text " + text.toHex().toStdString() + " key " + key.toHex().toStdString());

            // Rounds up to whole blocks: 0 gives 0, 8 gives 1, 9 gives 2. A text that fills its
            // last block gets no extra one.
            const int blocks = (length + 7) / 8;
            const QByteArray raw = des.EncryStr(text, key);
            EXPECT_EQ(raw.size(), 8 * blocks);
            // The text length is not stored. Deciphering drops the zeros at the end, so the fill
            // disappears and the inner zeros stay.
            EXPECT_EQ(des.DecryStr(raw, key), text);

            const QByteArray hex = des.PowerEncry(text, key);
            EXPECT_EQ(hex.size(), 16 * blocks);
            EXPECT_TRUE(upperHex.match(QString::fromLatin1(hex)).hasMatch()) << hex.toStdString();
            EXPECT_EQ(hex, raw.toHex().toUpper());
            EXPECT_EQ(des.PowerDecry(hex, key), text);
            EXPECT_EQ(des.PowerDecry(hex.toLower(), key), text);
        }
    }
}

TEST(PowerDes, KeyIsItsFirstEightBytesZeroFilledParityBitsIgnored)
{
    struct Case {
        QByteArray a;
        QByteArray b;
        bool same;
    };
    // DES ignores the lowest bit of each key byte. Filling "ab" gives 00 as its third byte, so 01
    // there is the same key and 02 is another. Likewise 'h' is 68, 'i' is 69 and 'j' is 6A.
    const Case cases[] = {
        {"", bytes("\0\0\0\0\0\0\0\0", 8), true}, {"ab", bytes("ab\0\0\0\0\0\0", 8), true},
        {"ab", bytes("ab\x01", 3), true}, // differs in a parity bit only
        {"ab", bytes("ab\x02", 3), false},        {"abcdefgh", "abcdefghXYZ", true},
        {"abcdefgh", "abcdefgi", true}, // 'h' and 'i' differ in the parity bit
        {"abcdefgh", "abcdefgj", false},
    };
    TPowerDes des;
    // The subkeys are compared through their effect: sixteen characters, two full blocks,
    // enciphered under both keys.
    const QByteArray text("system.ini value");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.toHex().toStdString() + " / " + c.b.toHex().toStdString());
        EXPECT_EQ(des.PowerEncry(text, c.a) == des.PowerEncry(text, c.b), c.same);
    }
}

TEST(PowerDes, PublishedBlocksInHexadecimalForm)
{
    TPowerDes des;
    // A cipher byte below 16 keeps its leading zero.
    EXPECT_EQ(des.PowerEncry("\x01", kKey01), "0D9F279BA5D87260");
    // Electronic code book: equal plain blocks give equal cipher blocks.
    EXPECT_EQ(des.PowerEncry(bytes("\x80\0\0\0\0\0\0\0\x80", 9), kKey01), "95F8A5E5DD31D90095F8A5E5DD31D900");
    // An empty text gives no block at all, not one block of fill.
    EXPECT_EQ(des.PowerEncry("", kKey01), "");
    EXPECT_EQ(des.EncryStr("", kKey01), "");
    EXPECT_EQ(des.DecryStr("", kKey01), "");
}

TEST(PowerDes, TextsEndingInAZeroByteAreRefused)
{
    // A zero at the end could not be told from the fill and would be lost in deciphering. The last
    // text runs past one block, so longer texts are covered too.
    const QByteArray texts[] = {bytes("\0", 1), bytes("abc\0", 4), bytes("\0\0", 2), QByteArray(9, '\0')};
    TPowerDes des;
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.toHex().toStdString());
        EXPECT_EQ(errorOf([&] { des.EncryStr(text, "key"); }), kLastByteZero);
        EXPECT_EQ(errorOf([&] { des.PowerEncry(text, "key"); }), kLastByteZero);
    }
}

TEST(PowerDes, HexadecimalFormEdgeCases)
{
    struct Case {
        const char* name;
        QByteArray hex;
        std::optional<QByteArray> plain; // nothing: refused as not hexadecimal
    };
    const QByteArray block80("95F8A5E5DD31D900"); // 80 00 00 00 00 00 00 00
    // A last character without a partner is dropped unchecked, which is why "Z" gives an empty
    // result. Every full pair is checked, even in a partial block that is then ignored: "Z1" after
    // a whole block is still refused. A new case for a bad character must therefore put it inside
    // a pair.
    const Case cases[] = {
        {"empty", "", QByteArray()},
        {"one character, not a digit", "Z", QByteArray()},
        {"upper case", block80, QByteArray("\x80")},
        {"lower case", "95f8a5e5dd31d900", QByteArray("\x80")},
        {"mixed case", "95f8A5e5Dd31D900", QByteArray("\x80")},
        {"odd length, last a digit", block80 + "0", QByteArray("\x80")},
        {"odd length, last a blank", block80 + " ", QByteArray("\x80")},
        {"odd length, last a line break", block80 + "\n", QByteArray("\x80")},
        {"18 digits: ninth byte ignored", block80 + "FF", QByteArray("\x80")},
        {"30 digits: partial block ignored", block80 + "DD7F121CA50156", QByteArray("\x80")},
        {"two blocks keep inner zeros", block80 + "DD7F121CA5015619", bytes("\x80\0\0\0\0\0\0\0\x40", 9)},
        {"leading zero bytes kept", "166B40B44ABA4BD6", bytes("\0\0\0\0\0\0\0\x01", 8)},
        {"blank inside", "95F8 A5E5DD31D900", std::nullopt},
        {"line break inside", "95F8A5E5DD31D90\n", std::nullopt},
        {"prefix 0x", "0x95F8A5E5DD31D9", std::nullopt},
        {"sign", "-1F8A5E5DD31D900", std::nullopt},
        {"letter after F", "95F8A5E5DD31D9G0", std::nullopt},
        {"bad pair in a partial block", block80 + "Z1", std::nullopt},
        {"GBK character", bytes("\xD6\xD0", 2), std::nullopt},
        {"zero byte",
         bytes("95\0"
               "8",
               4),
         std::nullopt},
    };
    TPowerDes des;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.plain) {
            EXPECT_EQ(des.PowerDecry(c.hex, kKey01).toHex(), c.plain->toHex());
        } else {
            EXPECT_EQ(errorOf([&] { des.PowerDecry(c.hex, kKey01); }), kNotHex);
        }
    }
}

TEST(PowerDes, WrongKeyGivesBytesWithoutError)
{
    TPowerDes des;
    // The two keys must differ in more than parity bits, or the second would recover the text.
    const QByteArray hex = des.PowerEncry("secret", "right");
    QByteArray plain;
    EXPECT_NO_THROW(plain = des.PowerDecry(hex, "wrong"));
    EXPECT_NE(plain, "secret");
}

TEST(HexTextToInt, DigitsOfEitherCase)
{
    struct Case {
        QByteArray text;
        std::optional<int> value;
    };
    // Blanks and signs are refused, unlike in many library conversions, and an empty text counts
    // as zero. "Ab" is 10 * 16 + 11 = 171.
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"9", 9},
        {"fF", 255},
        {"Ab", 171},
        {"100", 256},
        {"7fffffff", INT_MAX},
        {"g", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"+1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        if (c.value) {
            EXPECT_EQ(HexTextToInt(c.text), *c.value);
        } else {
            EXPECT_EQ(errorOf([&] { HexTextToInt(c.text); }), kNotHex);
        }
    }
}

// The expected bytes are written as two literals because "\xEB" followed directly by "Ab1" would
// be read as one longer hexadecimal escape.
TEST(PowerDecryText, RoundTripsGbkTextThroughTheAnsiCodePage)
{
    const QString text = QStringLiteral("张三：密码Ab1");
    const QByteArray key("k\xE9y01", 5);

    TPowerDes des;
    // Five Chinese characters of two bytes each and three ASCII ones make 13 bytes, hence two
    // blocks and 32 digits.
    const QByteArray hex = des.PowerEncry(platform::CodePage::encode(text, 936), key);
    // The cipher runs on the GBK bytes of the text.
    EXPECT_EQ(des.PowerDecry(hex, key).toHex(), QByteArray("\xD5\xC5\xC8\xFD\xA3\xBA\xC3\xDC\xC2\xEB"
                                                           "Ab1")
                                                    .toHex());
    EXPECT_EQ(PowerDecryText(QString::fromLatin1(hex), key, 936), text);
    EXPECT_EQ(PowerDecryText(QString::fromLatin1(hex).toLower(), key, 936), text);
    EXPECT_EQ(PowerDecryText(QString(), key, 936), QString());

    // Characters outside ASCII must be refused, not skipped, although valid digits follow them.
    EXPECT_EQ(errorOf([&] { PowerDecryText(QStringLiteral("中文") + QString::fromLatin1(hex), key, 936); }),
              kNotHex);
    // The same bytes read in a UTF-8 deployment are not the text: the code page is the caller's.
    EXPECT_NE(PowerDecryText(QString::fromLatin1(hex), key, 65001), text);
}

// Each thread has its own subkey table, so operations on two threads under different keys never
// see each other's subkeys.
TEST(PowerDes, ThreadsUnderDifferentKeysDoNotMeet)
{
    // 29 bytes: three full blocks and a fourth with three bytes of fill.
    const QByteArray text("a text of three DES blocks...");
    const QByteArray keys[2] = {"first", "second"};
    QByteArray expected[2];
    {
        TPowerDes des;
        for (int t = 0; t < 2; ++t)
            expected[t] = des.PowerEncry(text, keys[t]);
    }
    // With equal cipher texts a mix-up of the keys could go unnoticed, so the test stops here.
    ASSERT_NE(expected[0], expected[1]);

    // Each thread writes only its own element, and both are read after the joins, so no lock is
    // needed.
    int failures[2] = {0, 0};
    auto work = [&](int t) {
        TPowerDes des;
        // An overlap depends on timing, so the many rounds only make a clash likely to show.
        for (int i = 0; i < 20000; ++i) {
            if (des.PowerEncry(text, keys[t]) != expected[t])
                ++failures[t];
            if (des.PowerDecry(expected[t], keys[t]) != text)
                ++failures[t];
        }
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    EXPECT_EQ(failures[0], 0);
    EXPECT_EQ(failures[1], 0);
}

} // namespace
