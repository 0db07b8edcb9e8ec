#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Replaces the file at path with bytes so that readers see the old file or the new one, never a part of
// either: a new file in the same folder, with the old one's mode and owner, renamed over it. A file or
// folder without any write bit is refused, even for root. Returns false, with the reason in Chinese
// (the system's text for a rare one) in *reason when given, on failure; the old file is then as it was. Never
// throws.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

} // namespace platform
