#pragma once

#include "rules/ScriptGenerator.h"
#include "script/ScriptProgram.h"

#include <functional>
#include <optional>
#include <QList>
#include <QString>
#include <QStringView>

// Checks of the window's inputs before a script is written, and mends of entry texts whose meaning is
// certain. Errors are what the host can't run; warnings what it runs but likely pays other than meant.
namespace ScriptChecks {

enum class Severity { Error, Warning };

// One edit of a rule list that mends a problem: the line at row becomes after. The list must still hold
// before there, or the edit no longer fits it. A row of -1 is no edit.
struct Mend {
    InputPart part = InputPart::Rules; // Rules or CardRules
    int row = -1;
    QString before;
    QString after;

    // Whether this is an edit.
    bool isValid() const { return row >= 0; }
};

// One problem of the inputs, in the operator's words: which entry, what is wrong, how to fix it.
struct Problem {
    Severity severity;
    InputPart part; // the selector, list or check box it concerns
    int index;      // row in that list; -1 for a selector, or for a list as a whole
    QString message;
    Mend mend = {}; // the one edit that mends it, where one edit does; else none
};

// The problems of in, by part and row. codePage is the deployment's code page, which the categories must
// fit. When program is given and there is no error, it receives the script read (for ScriptEvaluator),
// else it is emptied. Fast enough to run on every keystroke. Throws platform::Error for a code page the
// system can't convert.
QList<Problem> check(const ScriptInputs& in, int codePage, std::optional<Script::Program>* program = nullptr);
// As check, for writing the script it checks: generates with generator, which keeps the type variables
// that generation sets, and leaves the script checked in script (empty, and generator as it was, when the
// entries have errors). alongside, when given, gets the script once it is generated and runs on a thread of
// its own while the script is read and the entries are checked, so it runs also when the checks then
// refuse; it must not throw. Throws as check.
QList<Problem> checkWriting(const ScriptInputs& in, int codePage, ScriptGenerator& generator, QString& script,
                            const std::function<void(const QString&)>& alongside = {});
// How the messages name an entry: "钟数阶梯规则第2行“…”", "判断参数的钟类“总钟”"; index is the row in
// part's list, text what that entry holds.
QString entryName(InputPart part, int index, const QString& text);
// Whether problems hold an error.
bool hasErrors(const QList<Problem>& problems);
// The problem as the window lists it: "错误：" or "警告：", then its message.
QString shownText(const Problem& problem);
// The errors' messages, one per line, for the error box.
QString errorText(const QList<Problem>& problems);

// A bound, amount or rate as the script needs it: full-width digits and points to ASCII, blanks gone,
// ".5" to "0.5", "5." to "5"; nullopt when what remains is no number (never guessed: "5%", "0,05").
std::optional<QString> mendNumber(QStringView text);
// An operator as the script needs it: full-width forms to ASCII, blanks gone, "=>" to ">=", "=<" to
// "<=", "≥" to ">=", "≤" to "<="; nullopt when what remains is none of > >= < <= =.
std::optional<QString> mendOperator(QStringView text);
// A category name with the blanks around it trimmed.
QString mendCategory(QStringView text);
// The characters of text that code page codePage can't hold (written as "?"), in order; empty when all fit.
// Throws platform::Error for a code page the system can't convert.
QString lostInCodePage(QStringView text, int codePage);

} // namespace ScriptChecks
