#include "rules/ScriptFile.h"

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/ExePath.h"
#include "rules/ScriptChecks.h"
#include "rules/ScriptGenerator.h"
#include "rules/ScriptHistory.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace ScriptFile {

namespace {

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw platform::Error(QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), reason));
}

using Sink = std::function<void(QStringView)>;

// How much text is encoded at a time, and how many bytes are written at a time: large enough that the
// system calls don't count, small enough to stay in the processor's cache.
constexpr qsizetype kPiece = 64 * 1024;
constexpr qsizetype kWriteSize = 256 * 1024;

// Encodes the text that produce hands to its sink piece by piece, and hands the bytes to put in pieces of
// about kWriteSize.
void encodePieces(int codePage, const std::function<void(const Sink&)>& produce,
                  const std::function<void(QByteArray&)>& put)
{
    platform::CodePage::Encoder encoder(codePage);
    QByteArray bytes;
    bytes.reserve(kWriteSize + 3 * kPiece);
    if (codePage == platform::CodePage::utf8)
        bytes = platform::CodePage::utf8Mark;
    produce([&](QStringView piece) {
        encoder.encode(piece, bytes);
        if (bytes.size() >= kWriteSize)
            put(bytes);
    });
    encoder.finish(bytes);
    put(bytes);
}

// The pieces of text as encodePieces gives them.
void encodeText(const QString& text, int codePage, const std::function<void(QByteArray&)>& put)
{
    encodePieces(
        codePage,
        [&](const Sink& sink) {
            for (qsizetype at = 0; at < text.size(); at += kPiece)
                sink(QStringView(text).sliced(at, std::min(kPiece, text.size() - at)));
        },
        put);
}

using Encode = std::function<void(const std::function<void(QByteArray&)>&)>;

// Opens file, the new file for path, and writes to it the bytes that encode hands to its put one piece
// after another.
void writeInto(platform::AtomicFile& file, const QString& path, const Encode& encode)
{
    if (!file.open())
        fail(path, file.errorString());
    encode([&](QByteArray& bytes) {
        if (!file.write(bytes))
            fail(path, file.errorString());
        bytes.truncate(0);
    });
}

// Replaces the file at path with the bytes that encode hands to its put; the earlier file stays unless
// every piece was written.
void writeBytes(const QString& path, const Encode& encode)
{
    platform::AtomicFile file(path);
    writeInto(file, path, encode);
    if (!file.commit())
        fail(path, file.errorString());
}

} // namespace

QString path(const QString& scriptFolder)
{
    const QString name = QStringLiteral("阶梯.txt");
    return scriptFolder.isEmpty() ? platform::exeDir() + name
                                  : QDir::toNativeSeparators(QDir(scriptFolder).filePath(name));
}

QByteArray encode(const QString& text, int codePage)
{
    QByteArray bytes = platform::CodePage::encode(text, codePage);
    if (codePage == platform::CodePage::utf8)
        bytes.prepend(platform::CodePage::utf8Mark);
    return bytes;
}

QString decode(const QByteArray& bytes, int codePage)
{
    const bool marked = bytes.startsWith(platform::CodePage::utf8Mark);
    const QByteArrayView body = marked ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    const int page = marked ? platform::CodePage::utf8 : codePage;
    const QByteArray charset = platform::CodePage::charsetName(page);
    if (auto text = platform::CodePage::decodeStrict(body, charset.constData()))
        return *std::move(text);
    // The line that holds the fault: no multi-byte character of these code pages holds a line feed.
    int line = 1;
    for (qsizetype start = 0;; ++line) {
        const qsizetype end = body.indexOf('\n', start);
        const qsizetype next = end < 0 ? body.size() : end + 1;
        if (!platform::CodePage::decodeStrict(body.sliced(start, next - start), charset.constData()) ||
            next >= body.size())
            break;
        start = next;
    }
    throw platform::Error(
        QStringLiteral("这不是阶梯生成器写出的脚本，没有读入：第%1行有代码页 %2 中无效的字节")
            .arg(line)
            .arg(page));
}

void write(const QString& path, const QString& text, int codePage)
{
    writeBytes(path, [&](const auto& put) { encodeText(text, codePage, put); });
}

void write(ScriptGenerator& generator, const ScriptInputs& in, const QString& path, int codePage)
{
    ScriptGenerator g = generator;
    writeBytes(path, [&](const auto& put) {
        encodePieces(codePage, [&](const Sink& sink) { g.GenerateTo(in, sink); }, put);
    });
    generator = g;
}

QString writeChecked(ScriptGenerator& generator, const ScriptInputs& in, const QString& path, int codePage,
                     const Keeping& keeping)
{
    const auto step = [&](Step s) {
        if (keeping.afterStep)
            keeping.afterStep(s);
    };
    // The text the checks read is the one written: generated once, and encoded into the new file, flushed
    // to disk, while it is read. Once the checks pass only the rename is left; a refusal removes the new
    // file, and the earlier one was never touched.
    ScriptGenerator g = generator;
    QString script;
    platform::AtomicFile file(path);
    std::exception_ptr writingFailed;
    const QList<ScriptChecks::Problem> problems =
        ScriptChecks::checkWriting(in, codePage, g, script, [&](const QString& text) {
            try {
                writeInto(file, path, [&](const auto& put) { encodeText(text, codePage, put); });
                if (!file.sync())
                    fail(path, file.errorString());
            } catch (...) {
                writingFailed = std::current_exception();
            }
        });
    if (ScriptChecks::hasErrors(problems))
        throw platform::Error(QStringLiteral("阶梯文件没有生成，原来的“阶梯.txt”保持不变。请先改正：\n") +
                              ScriptChecks::errorText(problems));
    if (writingFailed)
        std::rethrow_exception(writingFailed);
    step(Step::NewWritten);
    if (keeping.history && QFileInfo::exists(path)) {
        // A file that holds the very bytes written is no version of its own.
        bool same = false;
        if (const QByteArray written = encode(script, codePage); QFileInfo(path).size() == written.size()) {
            QFile old(path);
            same = old.open(QIODevice::ReadOnly) && old.readAll() == written;
        }
        if (!same) {
            keeping.history->keep(keeping.when.isValid() ? keeping.when : QDateTime::currentDateTime());
            step(Step::OldKept);
        }
    }
    if (!file.commit())
        fail(path, file.errorString());
    generator = g;
    step(Step::NewInPlace);
    if (keeping.history) {
        keeping.history->prune();
        step(Step::HistoryPruned);
    }
    return script;
}

} // namespace ScriptFile
