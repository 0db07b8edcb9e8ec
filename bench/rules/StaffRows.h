#pragma once

#include "rules/RuleLines.h"
#include "rules/TrialCalculation.h"

#include <QByteArray>
#include <QStringList>

namespace bench {

// A staff file of n members as Excel writes it (UTF-8 with its mark): 工号, 姓名, then
// every field of in with figures spread over the tiers, thousands separators on the card sales.
inline QByteArray staffCsv(const ScriptInputs& in, int n)
{
    const QStringList fields = TrialCalculation::fields(in);
    QByteArray csv = "\xEF\xBB\xBF工号,姓名";
    for (const QString& f : fields)
        csv += ',' + f.toUtf8();
    csv += "\r\n";
    for (int i = 0; i < n; ++i) {
        csv += QByteArray::number(i + 1).rightJustified(5, '0') + ",员工" + QByteArray::number(i);
        for (const QString& f : fields)
            csv += f == RuleLines::cardSaleField() ? ",\"" + QByteArray::number(1 + i % 5) + ",0" +
                                                         QByteArray::number(10 + i % 90) + ".50\""
                                                   : ',' + QByteArray::number((i * 7) % 500);
        csv += "\r\n";
    }
    return csv;
}

} // namespace bench
