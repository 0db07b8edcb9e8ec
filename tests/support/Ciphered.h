#pragma once

#include "cipher/MavoDesUnt.h"
#include "platform/CodePage.h"

#include <QByteArray>
#include <QString>

namespace testsupport {

// value as system.ini keeps it: in the ANSI code page, ciphered under key, in hexadecimal text.
inline QByteArray ciphered(const QString& value, const QByteArray& key)
{
    return TPowerDes().PowerEncry(platform::CodePage::toAnsi(value), key);
}

} // namespace testsupport
