#include "app/ScriptFile.h"

#include "app/ScriptChecks.h"
#include "app/ScriptGenerator.h"
#include "platform/Application.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Error.h"

namespace ScriptFile {

namespace {

constexpr int kUtf8 = 65001;
const QByteArray kUtf8Mark("\xEF\xBB\xBF");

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
    if (codePage == kUtf8)
        bytes.prepend(kUtf8Mark);
    return bytes;
}

QString decode(const QByteArray& bytes, int codePage)
{
    if (bytes.startsWith(kUtf8Mark))
        return platform::CodePage::decode(QByteArrayView(bytes).sliced(3), kUtf8);
    return platform::CodePage::decode(bytes, codePage);
}

void write(const QString& path, const QString& text, int codePage)
{
    const QByteArray bytes = encode(text, codePage);

    QString reason;
    if (!platform::replaceFile(path, bytes, &reason))
        fail(path, reason);
}

QString writeChecked(ScriptGenerator& generator, const ScriptInputs& in, const QString& path, int codePage)
{
    const QList<ScriptChecks::Problem> problems = ScriptChecks::check(in, codePage);
    if (ScriptChecks::hasErrors(problems))
        throw platform::Error(QStringLiteral("阶梯文件没有生成，原来的“阶梯.txt”保持不变。请先改正：\n") +
                              ScriptChecks::errorText(problems));
    ScriptGenerator g = generator;
    const QString script = g.Generate(in);
    write(path, script, codePage);
    generator = g;
    return script;
}

} // namespace ScriptFile
