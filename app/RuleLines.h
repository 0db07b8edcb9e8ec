#pragma once

#include <optional>
#include <QString>

// A tier rule lives as one line "condition\label\value" in its list until the script is generated.
namespace RuleLines {

// Texts of the count rule fields, as the operator left them.
struct CountFields {
    QString type;    // judging type, the condition's placeholder ("总钟", "点钟", "加钟" or typed)
    QString symbol1; // operator of the first bound
    QString num1;    // first bound
    QString symbol2; // operator of the second bound
    QString num2;    // second bound
    QString typeCal; // calculation type, the line's label
    QString money;   // amount per turn
};

// Texts of the card-sale rule fields.
struct CardFields {
    QString symbol1;
    QString sale1;
    QString symbol2;
    QString sale2;
    QString rebate; // commission rate, a decimal fraction
};

// The count rule line of the fields: two bounds when all of the second is filled, else one bound;
// nullopt when the first bound or the amount is missing. Texts go in unchanged.
std::optional<QString> countRuleLine(const CountFields& f);
// The card-sale rule line of the fields, by the same rules.
std::optional<QString> cardRuleLine(const CardFields& f);

} // namespace RuleLines
