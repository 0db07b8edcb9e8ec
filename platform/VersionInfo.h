#pragma once

#include <optional>
#include <QString>
#include <QtGlobal>

namespace platform {

// The fixed version numbers of an executable file, as the Windows version resource keeps them: each version
// is two 32-bit words, "a.b.c.d" being (a << 16 | b, c << 16 | d).
struct VersionInfo {
    quint32 fileVersionMS = 0;
    quint32 fileVersionLS = 0;
    quint32 productVersionMS = 0;
    quint32 productVersionLS = 0;
};

// On Linux the numbers live in an ELF note that quandel_version_info() (cmake/VersionInfo.cmake) adds:
// owner "Quandel", this type, a description of the four words in the file's byte order.
inline constexpr char versionNoteOwner[] = "Quandel";
inline constexpr quint32 versionNoteType = 1;

// The version information that the executable file at path carries; std::nullopt when it carries none or
// can't be read. Never throws.
std::optional<VersionInfo> readVersionInfo(const QString& path);

// "a.b.c.d" of a version's two words, each number in decimal without leading zeros.
QString versionText(quint32 ms, quint32 ls);

} // namespace platform
