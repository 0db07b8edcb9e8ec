#pragma once

#include <optional>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The rule model. A tier rule lives as one line "condition\label\value" in its list until the script is
// generated; this is the one home of that line's grammar (built from the entry fields, read back into
// them) and of the words that lines, scripts, checks and the window share.
namespace RuleLines {

// A turn type: its selector text, its script variable (one blank on each side, as the script carries
// it) and what follows the category name in its field names.
struct TurnType {
    QString name;     // "总钟"
    QString variable; // " VarClock "
    QString suffix;   // "次数"
};

// The three turn types, in the selectors' order: 总钟, 点钟, 加钟.
const QList<TurnType>& turnTypes();
// Their selector texts, in that order.
const QStringList& turnTypeNames();
// The turn type whose selector text is text exactly, or nullptr.
const TurnType* turnType(QStringView text);
// The turn type whose variable is name, blanks and case ignored ("VarClock"), or nullptr.
const TurnType* turnTypeOfVariable(QStringView name);

// The comparison operators, in the operator selectors' order: > >= < <= =.
const QStringList& operators();

// The placeholder that card-sale conditions compare: "售卡业绩".
const QString& cardSalePlaceholder();
// The label of every card-sale line: "提成比例".
const QString& rateLabel();
// The variable of the card-sale turnover, with its blanks: " VarMoney ".
const QString& cardSaleVariable();
// The field of the card-sale turnover: "售卡|业绩".
const QString& cardSaleField();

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

// One comparison of a condition: subject, operator and bound as the line holds them.
struct Comparison {
    QString subject;
    QString op;
    QString number;
};

// A rule line read back into its parts.
struct Line {
    QList<Comparison> comparisons; // one or two
    QString label;
    QString value;
};

// The condition "(S op N)" or "(S op N)and(S op N)" of one or two comparisons.
QString condition(const QList<Comparison>& comparisons);
// The line of its three segments.
QString line(const QString& condition, const QString& label, const QString& value);

// The parts of a rule line as the generator reads it, blanks removed. The subject of a comparison is the
// longest of subjects that fits, else what stands before the operator; the operator is what stands
// between subject and bound, the bound what follows from the first digit or point on. nullopt for a
// line that doesn't split into three segments or whose condition isn't one or two parenthesised
// comparisons.
std::optional<Line> parse(QStringView line, const QStringList& subjects);
// A count rule line: its subjects are judgingType or a turn type's name.
std::optional<Line> parseCountLine(QStringView line, QStringView judgingType);
// A card-sale rule line: its subject is "售卡业绩".
std::optional<Line> parseCardLine(QStringView line);

// What the generator takes from a line.
struct ScriptParts {
    QString condition;
    QString value;
};
// Every placeholder in line replaced by variable (an empty placeholder replaces nothing), then every blank
// removed, then the first and third segment of the split at "\"; nullopt for fewer than three segments.
std::optional<ScriptParts> scriptParts(QStringView line, QStringView placeholder, QStringView variable);
// The same into parts, reusing the room its texts have; false, parts unspecified, for fewer than three
// segments.
bool scriptParts(QStringView line, QStringView placeholder, QStringView variable, ScriptParts& parts);

// Whether text is a number as rule lines write it for the script: digits, optionally a point and
// digits.
bool isNumber(QStringView text);

// How a rule list pays. Reached: the whole count (or turnover) at the one tier it reaches, the first
// line whose condition holds. Progressive (超额累进): each line's condition is a band, and each turn or
// each yuan is paid at the band it falls in.
enum class TierKind { Reached, Progressive };
// The two kinds, in the choice's order: Reached (the default) first.
const QList<TierKind>& tierKinds();
// The kind's name as the window and the rule sheet show it: "按达到的档全额计算", "超额累进".
const QString& tierKindName(TierKind kind);

} // namespace RuleLines
