#include "app/ScriptFile.h"

#include "platform/Application.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Error.h"

namespace ScriptFile {

namespace {

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw platform::Error(QStringLiteral("无法写入文件 %1：%2").arg(path, reason));
}

} // namespace

QString path()
{
    return platform::exeDir() + QStringLiteral("阶梯.txt");
}

QByteArray encode(const QString& text, int codePage)
{
    QByteArray bytes = platform::CodePage::encode(text, codePage);
    if (codePage == platform::CodePage::utf8)
        bytes.prepend(platform::CodePage::utf8Mark);
    return bytes;
}

void write(const QString& path, const QString& text, int codePage)
{
    const QByteArray bytes = encode(text, codePage);

    QString reason;
    if (!platform::replaceFile(path, bytes, &reason))
        fail(path, reason);
}

} // namespace ScriptFile
