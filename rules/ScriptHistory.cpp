/*
 * Copies the script at m_scriptPath into a history folder beside it, lists the copies and deletes
 * those beyond m_limit. File names are the only index: fileName writes the time and sequence that
 * parse reads back, so both must change together. versions builds its list from the folder on
 * every call, and prune relies on its newest-first order. ScriptFile::writeChecked calls keep
 * before the new script is renamed into place and prune only afterwards, so a failed copy stops
 * the replacement.
 */
#include "rules/ScriptHistory.h"

#include "platform/AtomicFile.h"
#include "platform/Error.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Colons can't stand in a Windows file name: the time's parts are joined by "-".
const QString kStamp = QStringLiteral("yyyy-MM-dd HH-mm-ss");

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void cannotKeep(const QString& scriptPath, const QString& why)
{
    throw platform::Error(
        QStringLiteral("阶梯文件没有生成，现行的“%1”保持不变：%2\n"
                       "生成阶梯之前要先把现行的阶梯存入历史文件夹，以免丢失。请检查这个文件夹能否写入、"
                       "磁盘是否已满（或者把 quandel.conf 里的 ScriptFolder 改到能写入的文件夹），然后再按"
                       "“生成阶梯”。")
            .arg(QFileInfo(scriptPath).fileName(), why));
}

} // namespace

ScriptHistory::ScriptHistory(QString scriptPath, int limit)
    : m_scriptPath(std::move(scriptPath)), m_limit(limit)
{
}

const QString& ScriptHistory::folderName()
{
    static const QString s = QStringLiteral("阶梯历史");
    return s;
}

QString ScriptHistory::folder() const
{
    return QFileInfo(m_scriptPath).dir().filePath(folderName());
}

// The first copy of a second carries no number; the next one ends in " (2).txt".
QString ScriptHistory::fileName(const QDateTime& when, int sequence)
{
    const QString stamp = when.toString(kStamp);
    return sequence <= 1 ? QStringLiteral("阶梯 %1.txt").arg(stamp)
                         : QStringLiteral("阶梯 %1 (%2).txt").arg(stamp).arg(sequence);
}

ScriptHistory::Version ScriptHistory::parse(const QString& fileName)
{
    static const QRegularExpression form(
        QStringLiteral("^阶梯 (\\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2})(?: \\((\\d{1,6})\\))?\\.txt$"),
        QRegularExpression::CaseInsensitiveOption);
    Version v;
    const QRegularExpressionMatch m = form.match(fileName);
    if (!m.hasMatch())
        return v;
    // The pattern checks digits only, so a month of 13 matches but gives an invalid time here,
    // which versions skips.
    v.replaced = QDateTime::fromString(m.captured(1), kStamp);
    // At most six digits are matched, so toInt can't overflow. A missing number, "(0)" and "(1)"
    // all give 1.
    v.sequence = m.capturedLength(2) ? m.captured(2).toInt() : 1;
    if (v.sequence < 2)
        v.sequence = 1;
    return v;
}

QString ScriptHistory::keep(const QDateTime& when) const
{
    QFile script(m_scriptPath);
    if (!script.open(QIODevice::ReadOnly))
        cannotKeep(m_scriptPath, QStringLiteral("读不出它（%1）。").arg(script.errorString()));
    const QByteArray bytes = script.readAll();
    // readAll returns whatever it got before a read error, so without this test a truncated copy
    // could enter the history.
    if (script.error() != QFileDevice::NoError)
        cannotKeep(m_scriptPath, QStringLiteral("读不出它（%1）。").arg(script.errorString()));
    script.close();

    const QString dir = folder();
    if (!QDir().mkpath(dir)) {
        const QFileInfo there(dir);
        cannotKeep(m_scriptPath,
                   there.exists() && !there.isDir()
                       ? QStringLiteral("历史文件夹 %1 的位置上有一个同名的文件。").arg(shown(dir))
                       : QStringLiteral("建不了历史文件夹 %1。").arg(shown(dir)));
    }
    // The next free name; another writer taking it meanwhile makes the commit fail, and the next is tried.
    for (int sequence = 1; sequence <= 999; ++sequence) {
        const QString path = QDir(dir).filePath(fileName(when, sequence));
        if (QFileInfo::exists(path))
            continue;
        platform::AtomicFile copy(path, platform::AtomicFile::Existing::Keep);
        if (copy.open() && copy.write(bytes) && copy.commit())
            return path;
        if (QFileInfo::exists(path))
            continue;
        cannotKeep(m_scriptPath,
                   QStringLiteral("存不进历史文件夹 %1（%2）。").arg(shown(dir), copy.errorString()));
    }
    cannotKeep(m_scriptPath, QStringLiteral("历史文件夹 %1 里这一秒的版本太多。").arg(shown(dir)));
}

QList<ScriptHistory::Version> ScriptHistory::versions() const
{
    QList<Version> list;
    const QDir dir(folder());
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files)) {
        Version v = parse(f.fileName());
        // Files with other names are left out here, which also keeps prune from deleting them.
        if (!v.replaced.isValid())
            continue;
        v.path = f.filePath();
        list << v;
    }
    // Copies of the same second are ordered by number, so "(3)" comes before "(2)".
    std::sort(list.begin(), list.end(), [](const Version& a, const Version& b) {
        return a.replaced != b.replaced ? a.replaced > b.replaced : a.sequence > b.sequence;
    });
    return list;
}

int ScriptHistory::prune() const
{
    // A limit of zero or less keeps every version.
    if (m_limit <= 0)
        return 0;
    const QList<Version> list = versions();
    int removed = 0;
    // With a limit of 3 and five versions, indexes 3 and 4 are removed. A file that can't be
    // deleted isn't counted and doesn't stop the loop.
    for (qsizetype i = m_limit; i < list.size(); ++i)
        removed += QFile::remove(list[i].path) ? 1 : 0;
    return removed;
}
