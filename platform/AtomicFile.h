#pragma once

#include <memory>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

// A file replaced whole, so that readers see the old file or the new one, never a part of either: the
// bytes go to a new file in the same folder, which commit() gives the old one's mode and owner, flushes
// to disk and renames over it. Until then the old file is untouched; without commit() the new one is
// removed. A file or folder without any write bit is refused, even for root; on Windows, a file with the
// read-only attribute.
class AtomicFile {
public:
    // What commit() does when a file is at path.
    enum class Existing {
        Replace, // puts the new file in its place
        Keep,    // fails (同名的文件已存在), the file left as it is: a name is never used twice
    };
    // Prepares to replace the file at path; nothing is touched before open().
    explicit AtomicFile(QString path, Existing existing = Existing::Replace);
    // Removes the new file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Checks that path can be replaced and creates the new file; false with errorString() set when not.
    bool open();
    // Appends bytes to the new file; false with errorString() set on a failed or short write.
    bool write(QByteArrayView bytes);
    // Does what commit() does before the rename (mode, owner, flush to disk), so that a writer on another
    // thread leaves commit() only the rename; false with errorString() set. A write after it undoes it.
    bool sync();
    // Puts the new file in place of the old one; false with errorString() set, the old file as it was.
    bool commit();
    // Why the last step failed, in Chinese (the system's text for a rare reason).
    const QString& errorString() const { return m_error; }

private:
    struct Impl;
    // ok; when not, records why from the system's last error and drops the new file.
    bool kept(bool ok);
    QString m_path;
    Existing m_existing;
    QString m_error;
    std::unique_ptr<Impl> m_impl;
};

// Replaces the file at path with bytes through AtomicFile. Returns false, with the reason as errorString()
// gives it in *reason when given, on failure; the old file is then as it was. Never throws.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

} // namespace platform
