#pragma once

#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace platform {

// Profile (INI) text as the Windows private-profile routines read and write it, over a file's exact bytes.
// Text is in the deployment's ANSI code page, or UTF-16 LE when the bytes begin with FF FE.
namespace profile {

// The value of key in the first section named section (names trimmed, matched without regard to case):
// trimmed, one pair of enclosing quotes removed; std::nullopt when the section or key is missing.
std::optional<QString> readValue(QByteArrayView bytes, QStringView section, QStringView key);

// The bytes after storing value under key in section: the key's line replaced, the key added after the
// last line of its section, or the section appended; every other byte kept. Empty bytes stand for a
// missing file. std::nullopt when the names or the value can't be kept in the file (a line break, "=" in
// the key, or a character that the file's code page can't hold).
std::optional<QByteArray> writeValue(QByteArrayView bytes, QStringView section, QStringView key,
                                     QStringView value);

// The 32-bit integer of text: decimal, or hexadecimal after "0x" or "$"; std::nullopt for anything else.
std::optional<int> parseInteger(QStringView text);

} // namespace profile

// A profile file on disk. Every read and write opens and closes the file; nothing is cached.
// A name that differs from the file on disk only in case reaches that file, as on Windows.
class TIniFile {
public:
    explicit TIniFile(QString aFileName);

    // The path that the object was made for.
    const QString& FileName() const { return m_fileName; }

    // The value of aIdent in aSection, or aDefault when the file, section or key is missing. Throws only for
    // a deployment code page that can't be converted (platform::Error).
    QString ReadString(const QString& aSection, const QString& aIdent, const QString& aDefault) const;
    // The value of aIdent in aSection as an integer, or aDefault when missing or no number. Throws as
    // ReadString.
    int ReadInteger(const QString& aSection, const QString& aIdent, int aDefault) const;

    // Stores aValue under aIdent in aSection, replacing the file atomically; throws platform::Error
    // "Unable to write to <path>" when the write is refused (a read-only file or folder, a failed write, text
    // that the file can't hold as profile::writeValue says), and then nothing is written.
    void WriteString(const QString& aSection, const QString& aIdent, const QString& aValue);
    // Stores aValue as decimal text; throws as WriteString.
    void WriteInteger(const QString& aSection, const QString& aIdent, int aValue);

private:
    QString m_fileName;
};

} // namespace platform
