#pragma once

#include "rules/RuleLines.h"

#include <optional>
#include <QString>
#include <QStringView>

// What the window puts into a list when the operator adds a rule line or a category: the entry texts with
// the mends of ScriptChecks applied where their meaning is certain, or a refusal in the operator's words.
// Nothing is guessed: what stays unreadable is refused.
namespace EntryMends {

// The entry to add, or why there is none.
struct Outcome {
    std::optional<QString> entry; // what the list gets; nullopt when nothing is added
    QString refusal;              // why it is refused; empty when the fields are just incomplete
};

// The count rule line of f as RuleLines::countRuleLine builds it from the mended fields: each operator and
// number as ScriptChecks::mendOperator and mendNumber give it. Nothing, without a refusal, when the first
// operator, the first bound or the amount is empty. Refused: a type selector that names no turn type, a
// second operator without its number or a second number without its operator, an operator or number that
// stays unreadable, a number beyond the Currency range.
Outcome countLine(const RuleLines::CountFields& f);
// The card-sale rule line of f, by the same rules.
Outcome cardLine(const RuleLines::CardFields& f);
// A category as its list takes it: blanks around the name trimmed (an empty name stays as the operator
// left it). Refused: a control character, or a character that code page codePage can't hold. Throws
// platform::Error for a code page the system can't convert.
Outcome category(QStringView text, int codePage);

} // namespace EntryMends
