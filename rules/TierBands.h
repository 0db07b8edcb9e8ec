#pragma once

#include "rules/ScriptGenerator.h"
#include "script/Currency.h"

#include <cstdint>
#include <optional>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The arithmetic of 超额累进 (RuleLines::TierKind::Progressive): each line's condition is a band, and a
// figure pays each band's value for the part of it that falls into the band. Counts: turns are numbered
// 1, 2, 3 …, a band takes the turns whose numbers satisfy its condition, and a part-turn at the end counts
// its fraction at the band of the turn it belongs to. Turnover: a band takes the yuan between its bounds,
// whatever their strictness. The one home of this arithmetic: the generator writes it, the trial and the
// sheet put it in words.
namespace TierBands {

// One band of a list.
struct Band {
    int row = 0;             // the line's row in its list
    bool never = false;      // its condition holds for no figure: it never pays
    std::int64_t lo = 0;     // the lowest figure its condition takes (turns: whole; money: 1/10000)
    std::int64_t hi = 0;     // the highest; TierChecks::highest() when open above
    std::int64_t from = 0;   // counts: the turns below its first turn; money: its lower bound, 1/10000 (0
                             // without one). Its part of a figure is the figure less this.
    std::int64_t to = 0;     // its upper end in the same unit (turns: its last turn); only when bounded
    bool bounded = false;    // whether it ends above
    Currency value;          // amount per turn, or rate
    Currency below;          // what the full bands below it pay together
    QString fromText;        // from as the script writes it: "99", "5000"
    std::int64_t full() const; // its size when full, in its unit (turns, or 1/10000 of money)
};

// A stretch above a band that no band takes: a figure there pays the full bands below it.
struct Beyond {
    std::int64_t lo = 0; // the stretch, both ends included, in 1/10000 of the figure
    std::int64_t hi = 0;
    QString condition;   // on the script's variable: "(VarClock>199)", "(VarMoney>=10000)and(VarMoney<12000)"
    Currency pay;        // the full bands below it
};

// The bands of one list, as the script pays them.
struct Ladder {
    InputPart part = InputPart::Rules;
    QList<Band> bands;    // by row
    QList<int> ascending; // indices into bands of those that pay somewhere, lowest first
    QList<Beyond> beyond; // lowest first
};

// The bands of lines, part's list (Rules or CardRules); judgingType the count rules' placeholder,
// variable the script's (" VarClock ", " VarMoney "). Throws platform::Error naming the first line that
// is no band of this kind: one that doesn't read, an "=" or another operator, a bound that is no number
// (for counts, no whole number), bands that overlap, or pay beyond the Currency range.
Ladder ladder(const QStringList& lines, InputPart part, QStringView judgingType, QStringView variable);
// The ladder of in's list part, as ladder().
Ladder ladder(const ScriptInputs& in, InputPart part);

// One term of what a figure pays: quantity (turns, or yuan) at value.
struct Term {
    int row = -1;
    Currency quantity;
    Currency value;
};
// The terms that figure pays by, lowest band first, as the script pays them; empty when it pays nothing.
// Never throws.
QList<Term> terms(const Ladder& ladder, Currency figure);
// The band whose condition holds for figure, -1 for none (in a stretch beyond, or below all bands).
int bandOf(const Ladder& ladder, Currency figure);

// Why in's count rules can't be 超额累进 as its sides stand: the bands count the judging side's turns and
// pay for the same turns, so the calculation side must have the same turn type (then part is TypeCal)
// and the same categories (GoodsCal). nullopt when they match, or the count rules are of the other kind.
// Never throws.
struct Mismatch {
    InputPart part;
    QString message;
};
std::optional<Mismatch> sidesDiffer(const ScriptInputs& in);
// Why line can't join in's list part (Rules or CardRules) while that list is 超额累进: the sides differ,
// or it compares with "=", which marks no stretch. Empty when it can join, or the list is of the other
// kind. Never throws.
QString entryRefusal(const ScriptInputs& in, InputPart part, const QString& line);

// A count condition as the script tests it on the count, blanks gone and the variable in place: turn
// number n >= N holds for a count x > N-1, n < N for x <= N-1, so "(VarClock>=100)" becomes
// "(VarClock>100-1)" and "(VarClock<200)" "(VarClock<=200-1)"; ">" and "<=" stay. Never throws.
QString scriptCondition(QStringView condition);
// The condition of the rule line that scriptCondition() made condition of. Never throws.
QString ruleCondition(QStringView condition);

} // namespace TierBands
