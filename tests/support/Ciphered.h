#pragma once

#include "cipher/MavoDesUnt.h"
#include "platform/CodePage.h"

#include <QByteArray>
#include <QString>

namespace testsupport {

// value as system.ini keeps it: in the ANSI code page (GBK unless given), ciphered under key, in
// hexadecimal text.
inline QByteArray ciphered(const QString& value, const QByteArray& key, int codePage = 936)
{
    return TPowerDes().PowerEncry(platform::CodePage::encode(value, codePage), key);
}

} // namespace testsupport
