#include "rules/ScriptChecks.h"
#include "script/ScriptEvaluator.h"
#include "rules/ScriptGenerator.h"
#include "script/ScriptReader.h"
#include "bench/rules/BusyInputs.h"

#include <benchmark/benchmark.h>

namespace {

using bench::busyInputs;

QHash<QString, Currency> figures()
{
    QHash<QString, Currency> f;
    for (const char* c : {"足疗", "推拿", "按摩"}) {
        f.insert(QString::fromUtf8(c) + QStringLiteral("|次数"), *Currency::fromUnits(160));
        f.insert(QString::fromUtf8(c) + QStringLiteral("|点钟|次数"), *Currency::fromUnits(40));
    }
    f.insert(QStringLiteral("售卡|业绩"), *Currency::fromText(u"4321.5"));
    return f;
}

// The checks alone: what the window runs on every keystroke.
void check(benchmark::State& state)
{
    const ScriptInputs in = busyInputs(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptChecks::check(in, 936));
}

// Generating, reading and running the script on sample figures (the last tier applies).
void evaluate(benchmark::State& state)
{
    const ScriptInputs in = busyInputs(int(state.range(0)));
    const QHash<QString, Currency> f = figures();
    for (auto _ : state) {
        ScriptGenerator g;
        const auto program = ScriptReader::read(g.Generate(in));
        benchmark::DoNotOptimize(ScriptEvaluator::run(*program, f));
    }
}

// Both, as one keystroke in the window costs: the checks hand over the script they read.
void checkAndEvaluate(benchmark::State& state)
{
    const ScriptInputs in = busyInputs(int(state.range(0)));
    const QHash<QString, Currency> f = figures();
    for (auto _ : state) {
        std::optional<Script::Program> program;
        benchmark::DoNotOptimize(ScriptChecks::check(in, 936, &program));
        benchmark::DoNotOptimize(ScriptEvaluator::run(*program, f));
    }
}

} // namespace

BENCHMARK(check)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(evaluate)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(checkAndEvaluate)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
