#pragma once

#include "rules/RuleLines.h"

#include <optional>
#include <QString>
#include <QStringView>

// What the window puts into a list when the operator adds a rule line or a category: the entry texts with
// the mends of ScriptChecks applied where their meaning is certain, or a refusal in the operator's words.
// Nothing is guessed: what stays unreadable is refused.
namespace EntryMends {

// The entry field of a rule line that a refusal names, for the window to take the operator there.
enum class Field { None, Type, TypeCal, Symbol1, Number1, Symbol2, Number2, Value };

// The entry to add, or why there is none.
struct Outcome {
    std::optional<QString> entry; // what the list gets; nullopt when nothing is added
    QString refusal;              // why it is refused; empty when the fields are just incomplete
    Field field = Field::None;    // the field that the refusal names
};

// The count rule line of f as RuleLines::countRuleLine builds it from the mended fields: each operator and
// number as ScriptChecks::mendOperator and mendNumber give it. Nothing, without a refusal, when the first
// operator, the first bound or the amount is empty. A second operator without its number makes a one-bound
// line (an open top is entered by emptying the second number). Refused: a type selector that names no turn
// type, a second number without its operator (the number typed would be lost), an operator or number that
// stays unreadable, a number beyond the Currency range.
Outcome countLine(const RuleLines::CountFields& f);
// The card-sale rule line of f, by the same rules; the rate may also be a percentage ("3%", "３％": 0.03).
Outcome cardLine(const RuleLines::CardFields& f);
// The decimal fraction of a percentage as typed ("3%", "3 %", "３％", "12.5%"), or nullopt for a text that
// isn't a number followed by a percent sign.
std::optional<QString> percentAsFraction(QStringView text);
// A category as its list takes it: blanks around the name trimmed (an empty name stays as the operator
// left it). Refused: a control character, or a character that code page codePage can't hold. Throws
// platform::Error for a code page the system can't convert.
Outcome category(QStringView text, int codePage);

} // namespace EntryMends
