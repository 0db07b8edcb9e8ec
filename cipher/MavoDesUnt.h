#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace platform {
struct DeploymentSettings;
}

// DES (FIPS 46-3) on short 8-bit strings, one byte a character, in ECB form with zero fill,
// and the hexadecimal text form in which system.ini keeps ciphered values.
class TPowerDes {
public:
    // Raw cipher text of AStr under AKey; throws platform::Error when AStr ends in a zero byte.
    QByteArray EncryStr(const QByteArray& AStr, const QByteArray& AKey);
    // Plain text of the whole blocks of AStr under AKey, trailing zero bytes removed; never throws.
    QByteArray DecryStr(const QByteArray& AStr, const QByteArray& AKey);
    // Upper-case hexadecimal form of EncryStr(AStr, AKey); throws as EncryStr.
    QByteArray PowerEncry(const QByteArray& AStr, const QByteArray& AKey);
    // Plain text of the hexadecimal form AStrHex under AKey; throws platform::Error on a non-hexadecimal
    // pair.
    QByteArray PowerDecry(const QByteArray& AStrHex, const QByteArray& AKey);

private:
    // The known-answer tests drive the block cipher directly.
    friend struct TPowerDesTestAccess;

    // The DES core. Bit strings are held right-aligned in integers with their first bit most significant:
    // a block or key is its 8 bytes read big-endian, a subkey 48 bits, C and D 28 bits each.
    // The subkey table is one per thread, so cipher calls on different threads never meet.

    // Fills this thread's subkey table with K1..K16 of key.
    static void MakeSubKeys(std::uint64_t key);
    // The block enciphered (mode 0) or deciphered (mode 1) under this thread's subkey table.
    static std::uint64_t CipherBlock(int mode, std::uint64_t input);
    // The cipher function f: P of the S-box outputs of E(right) xor subKey.
    static std::uint32_t CipherF(std::uint32_t right, std::uint64_t subKey);
    // The block permuted by IP.
    static std::uint64_t InitPermute(std::uint64_t block);
    // The block permuted by IP^-1.
    static std::uint64_t FinalPermute(std::uint64_t block);
    // The 48 bits E gives for a 32-bit half.
    static std::uint64_t ExpandHalf(std::uint32_t half);
    // The 32 bits permuted by P.
    static std::uint32_t PermuteP(std::uint32_t value);
    // The 4-bit output of S-box box (0 to 7) for a 6-bit input: row from its outer bits, column from its
    // inner four.
    static int SBoxValue(int box, int value);
    // The 56 bits PC-1 takes from a key (parity bits dropped).
    static std::uint64_t PermuteChoice1(std::uint64_t key);
    // The 48-bit subkey PC-2 takes from C and D joined (C first).
    static std::uint64_t PermuteChoice2(std::uint64_t cd);
    // A 28-bit half rotated left by count bits.
    static std::uint32_t RotateHalf(std::uint32_t half, int count);
};

// The value of a text of hexadecimal digits (either case; empty gives 0); throws platform::Error otherwise.
int HexTextToInt(QByteArrayView text);

// Decrypts the hexadecimal form aHexText (UTF-16) under aKey, converting through Windows code page
// aCodePage (the ANSI code page) both ways; throws as PowerDecry.
QString PowerDecryText(const QString& aHexText, const QByteArray& aKey, int aCodePage);

// The plain text of a ciphered settings value aHexText: deciphered under the settings key through the ANSI
// code page of aSettings; empty text for an empty value. Throws platform::Error naming the missing setting
// when aSettings has no key, and the cipher's error for a value that isn't hexadecimal.
QString DecryptSettingsValue(const QString& aHexText, const platform::DeploymentSettings& aSettings);
