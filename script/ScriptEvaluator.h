#pragma once

#include "script/Currency.h"
#include "script/ScriptProgram.h"

#include <QHash>
#include <QList>
#include <QString>

// A record of the host's variable data set "cds": the head reads its inputs from such records and the
// foot writes the two results into them.
struct HostRecord {
    QString type;    // "数值" for a number, "文字" for a text
    Currency number; // F_VALUEDEC
    QString text;    // F_VALUECHAR
};

// Which tier of one "if … else if …" chain that sets a result applied.
struct TierChoice {
    int line = 0;     // line of the chain's first "if"
    int tiers = 0;    // conditions in the chain
    int applied = -1; // index of the first condition that held, -1 for none
};

// What a run of a script gives the host.
struct Evaluation {
    Currency sumDeduct;                 // VarSumDeduct, as the foot hands it back
    Currency deductNamedClock;          // VarDeductNamedClock
    QList<TierChoice> chains;           // in script order
    QHash<QString, Currency> variables; // the Currency variables at the end, by name as declared
};

// Runs a commission script as the host does, with the host's Currency arithmetic: values held scaled by
// 10000 in 80-bit extended precision between stores, rounded to the nearest count (ties to even) when
// stored; a value beyond the Currency range is an error, never a wrap.
namespace ScriptEvaluator {

// Runs program over figures (cdsMainData's fields by name, e.g. "足疗|次数") and the host's variable
// records by name (records "VarSumDeduct" and "VarDeductNamedClock" of type "数值" are added with 0 when
// missing). Throws platform::Error naming the line: a field the figures don't hold ("cdsMainData: Field
// '…' not found", as the host says it), a result beyond the Currency range, a division by zero.
Evaluation run(const Script::Program& program, const QHash<QString, Currency>& figures,
               const QHash<QString, HostRecord>& host = {});

} // namespace ScriptEvaluator
