#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A fresh folder that stands for the executable's folder while it lives: files that the system
// keeps "beside the executable" (system.ini, the script) go there. Removed with its contents.
class ExeDir {
public:
    ExeDir();
    ~ExeDir();
    ExeDir(const ExeDir&) = delete;
    ExeDir& operator=(const ExeDir&) = delete;

    // The folder, without a trailing separator.
    QString path() const { return m_dir.path(); }
    // The full path of name in the folder.
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Writes bytes to name in the folder; fails the test process on error.
    void write(const QString& name, const QByteArray& bytes) const;
    // The bytes of name in the folder, or an empty array when it doesn't exist.
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
