#pragma once

#include "rules/RuleLines.h"
#include "rules/ScriptChecks.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the tiers of one rule list mean together. The script takes the first line whose condition holds,
// so a tier can lose values to earlier ones, leave values between it and the next without pay, or end the
// ladder below values that still come. Each finding is a warning in the operator's words, with the one
// edit that mends it where one edit does.
namespace TierChecks {

// The tiers of one list, every line read and every number one the script reads.
struct Tiers {
    InputPart part;                // Rules (values are whole turns) or CardRules (money, to 1/10000)
    QString subject;               // what the conditions compare: the judging type, or "售卡业绩"
    QStringList lines;             // the lines as the list holds them
    QList<RuleLines::Line> parsed; // each line read, in the same order
};

// The warnings about tiers, by row: contradictory bounds, tiers that never apply, tiers that share values
// with an earlier one, gaps between tiers and a ladder closed at the top. Never throws.
QList<ScriptChecks::Problem> check(const Tiers& tiers);

} // namespace TierChecks
