#pragma once

#include "rules/RuleLines.h"
#include "rules/ScriptChecks.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// What the tiers of one rule list mean together. The script takes the first line whose condition holds,
// so a tier can lose values to earlier ones, leave values between it and the next without pay, or end the
// ladder below values that still come. Each finding is a warning in the operator's words, with the one
// edit that mends it where one edit does.
namespace TierChecks {

// The values a tier's condition takes, both ends included, in the list's unit, and which comparison gives
// each end of them.
struct Tier {
    int row = 0;
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    int lower = -1; // the comparison whose bound is lo; -1 when none bounds it from below
    int upper = -1; // the comparison whose bound is hi
};

// The tier of line, the row-th of part's list (Rules: values are whole turns; CardRules: money, to
// 1/10000). Every bound of line must be a number that Currency reads.
Tier tierOf(int row, const RuleLines::Line& line, InputPart part);
// Where a tier without a bound from below starts: the lowest value of the tiers' unit.
std::int64_t lowest();
// Where a tier without a bound from above ends: the highest value of the tiers' unit.
std::int64_t highest();

// The tiers of one list, gathered as the checks read its lines: of each line only the values it takes are
// kept, and the few lines that a warning speaks of are read again.
class Ladder {
public:
    // part: Rules (values are whole turns) or CardRules (money, to 1/10000); subject: what the conditions
    // compare, the judging type or "售卡业绩"; lines: the lines as the list holds them.
    // kind: how the list pays; in 超额累进 the tiers are bands, and bands that share values are errors.
    Ladder(InputPart part, const QString& subject, const QStringList& lines,
           RuleLines::TierKind kind = RuleLines::TierKind::Reached);
    // Takes the next line as read, from the first row on; every number in it is one the script reads.
    void add(const RuleLines::Line& line);
    // The warnings about the tiers added, by row: contradictory bounds, tiers that never apply, tiers that
    // share values with an earlier one, gaps between tiers and a ladder closed at the top. Never throws.
    QList<ScriptChecks::Problem> check() const;

private:
    InputPart m_part;
    RuleLines::TierKind m_kind;
    QString m_subject;
    QStringList m_lines;
    std::vector<Tier> m_tiers; // by row
};

} // namespace TierChecks
