#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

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
    // Plain text of the hexadecimal form AStrHex under AKey; throws platform::Error on a non-hexadecimal pair.
    QByteArray PowerDecry(const QByteArray& AStrHex, const QByteArray& AKey);
};

// The value of a text of hexadecimal digits (either case; empty gives 0); throws platform::Error otherwise.
int HexTextToInt(QByteArrayView text);

// Decrypts the hexadecimal form aHexText (UTF-16) under aKey, converting through the ANSI code page
// both ways; throws as PowerDecry.
QString PowerDecryText(const QString& aHexText, const QByteArray& aKey);
