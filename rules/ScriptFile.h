#pragma once

#include "platform/DeploymentSettings.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <QDateTime>

class ScriptGenerator;
class ScriptHistory;
struct ScriptInputs;

// The commission script on disk: "阶梯.txt" in the script folder, in the ANSI code page.
namespace ScriptFile {

// "阶梯.txt" in scriptFolder (the process's deployment settings' ScriptFolder unless given), or in the
// executable's folder when that is empty. Throws only as DeploymentSettings::process(), when not given one.
QString path(const QString& scriptFolder = platform::DeploymentSettings::process().scriptFolder);
// The bytes of text as the file holds them: Windows code page codePage (the process's ANSI code page
// unless given), "?" for what it can't hold, with EF BB BF in front when that code page is UTF-8.
QByteArray encode(const QString& text, int codePage = platform::DeploymentSettings::process().codePage);
// Replaces the file at path whole with text in codePage as encode gives it: a failure leaves the earlier
// file as it was. A file without write permission is refused, even for root. Throws platform::Error
// naming path and reason.
void write(const QString& path, const QString& text,
           int codePage = platform::DeploymentSettings::process().codePage);
// Generates the script of in with generator straight into the file at path, in codePage as encode gives
// it, piece by piece: neither the whole text nor its whole encoding is ever held. The earlier file stays
// until the new one is complete, and generator is as it was after a failure. Throws platform::Error as
// write, or for a rule line that doesn't split into its three segments.
void write(ScriptGenerator& generator, const ScriptInputs& in, const QString& path, int codePage);
// The text of a script file's bytes: UTF-8 when they start with EF BB BF (the mark dropped), else
// codePage. Nothing is guessed: throws platform::Error naming the line of a byte sequence invalid in that
// code page (the file is then none the builder wrote), or for a code page the system can't convert.
QString decode(const QByteArray& bytes, int codePage);

// The steps of putting a new script in force, in order. At every point one complete script is at the
// path, and the one it replaces is there or already in the history.
enum class Step {
    NewWritten,    // the new script beside the old one, flushed; the old one untouched
    OldKept,       // the old one copied into the history (skipped when there is none, or none kept)
    NewInPlace,    // the new one renamed over the old one
    HistoryPruned, // versions beyond the history's limit removed
};

// What becomes of the script that a write replaces.
struct Keeping {
    const ScriptHistory* history = nullptr; // where it is kept; nullptr: nowhere
    QDateTime when;                         // the time its version is named by; invalid: the current time
    std::function<void(Step)> afterStep;    // called after each step; what it throws ends the write there
};

// What "生成阶梯" does: checks in, generates the script and replaces the file at path with it in
// codePage; returns the script written. Errors of the checks refuse it before the file is replaced: the
// earlier file stays, the new one written meanwhile beside it is removed, and generator is as it was.
// With keeping.history, the earlier file is first copied into that history, unless it holds the very bytes
// written; when it can't be, nothing is replaced. Throws platform::Error listing those errors, saying why
// the earlier file couldn't be kept (ScriptHistory::keep), or as write; or what afterStep throws.
QString writeChecked(ScriptGenerator& generator, const ScriptInputs& in, const QString& path, int codePage,
                     const Keeping& keeping = {});

} // namespace ScriptFile
