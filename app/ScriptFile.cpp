#include "app/ScriptFile.h"

#include "platform/Application.h"
#include "platform/CodePage.h"
#include "platform/DeploymentSettings.h"
#include "platform/Error.h"

#include <cerrno>
#include <cstring>
#include <QFileInfo>
#include <QSaveFile>

namespace ScriptFile {

namespace {

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw platform::Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
}

} // namespace

QString path()
{
    return platform::exeDir() + QStringLiteral("阶梯.txt");
}

QByteArray encode(const QString& text)
{
    const int codePage = platform::DeploymentSettings::current().codePage;
    QByteArray bytes = platform::CodePage::encode(text, codePage);
    if (codePage == 65001)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

void write(const QString& path, const QString& text)
{
    const QByteArray bytes = encode(text);

    // The rename below would replace a read-only file, and root passes every access check:
    // the permission bits decide.
    const QFileInfo existing(path);
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (existing.exists() && (existing.isDir() || !(existing.permissions() & anyWrite)))
        fail(path, QString::fromLocal8Bit(std::strerror(existing.isDir() ? EISDIR : EACCES)));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(path, reason);
    }
    if (!file.commit())
        fail(path, file.errorString());
}

} // namespace ScriptFile
