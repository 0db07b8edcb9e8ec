#pragma once

#include "rules/ScriptGenerator.h"

namespace testsupport {

// The operator's worked example: 足疗 on both sides at 总钟, two count tiers (10 to under 20 pays 5, 20 and
// up pays 8) and one card-sale tier (1000 and up at 0.05), counted together.
inline ScriptInputs workedExample()
{
    return {"总钟",
            "总钟",
            {"足疗"},
            {"足疗"},
            {"(总钟>=10)and(总钟<20)\\总钟\\5", "(总钟>=20)\\总钟\\8"},
            {"(售卡业绩>=1000)\\提成比例\\0.05"},
            false};
}

// A script that the reader reads and the host runs but that the builder didn't write (a statement of its
// own between the fixed head and foot), as the text to encode.
inline QString scriptNotTheBuilders()
{
    return ScriptGenerator::HeadText() +
           QStringLiteral("VarSumDeduct := cdsMainData.FieldByName('足疗|次数').AsCurrency;\r\n") +
           ScriptGenerator::FootText();
}

} // namespace testsupport
