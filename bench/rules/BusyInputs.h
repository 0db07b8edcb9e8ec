#pragma once

#include "rules/ScriptGenerator.h"

#include <QStringList>

namespace bench {

// n count tiers over three categories and five card-sale tiers, as a busy window holds them.
inline ScriptInputs busyInputs(int n)
{
    ScriptInputs in;
    in.type = QStringLiteral("总钟");
    in.typeCal = QStringLiteral("点钟");
    in.goodsIF = {QStringLiteral("足疗"), QStringLiteral("推拿"), QStringLiteral("按摩")};
    in.goodsCal = in.goodsIF;
    for (int i = 0; i < n; ++i)
        in.rules << QStringLiteral("(总钟>=%1)and(总钟<%2)\\点钟\\%3").arg(i * 5).arg(i * 5 + 5).arg(i + 1);
    for (int i = 0; i < 5; ++i)
        in.cardRules << QStringLiteral("(售卡业绩>=%1)and(售卡业绩<%2)\\提成比例\\0.0%3")
                            .arg(i * 1000)
                            .arg(i * 1000 + 1000)
                            .arg(i + 1);
    return in;
}

} // namespace bench
