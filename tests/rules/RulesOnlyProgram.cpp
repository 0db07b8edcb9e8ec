// A program that links Quandel::rules and nothing else of ours: it checks, generates and runs the worked
// example as the headless tools do, so that the linker keeps the generator, the checks, the reader and
// the evaluator. The libraries it needs at run time are checked by test_rules_links_alone.

#include "platform/Error.h"
#include "rules/ScriptChecks.h"
#include "script/ScriptEvaluator.h"
#include "tests/support/WorkedExample.h"

#include <cstdio>

int main()
{
    try {
        std::optional<Script::Program> program;
        const auto problems = ScriptChecks::check(testsupport::workedExample(), 936, &program);
        if (ScriptChecks::hasErrors(problems) || !program)
            return 1;
        const Evaluation result = ScriptEvaluator::run(*program, {{QStringLiteral("足疗|次数"), *Currency::fromUnits(12)},
                                                                 {QStringLiteral("售卡|业绩"), *Currency::fromUnits(2000)}});
        return result.sumDeduct == *Currency::fromUnits(160) ? 0 : 1;
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
