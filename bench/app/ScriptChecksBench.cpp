#include "app/ScriptChecks.h"
#include "app/ScriptEvaluator.h"
#include "app/ScriptGenerator.h"
#include "app/ScriptReader.h"

#include <benchmark/benchmark.h>

namespace {

// n count tiers and a few card-sale tiers, as a busy window holds them.
ScriptInputs inputs(int n)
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
    const ScriptInputs in = inputs(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptChecks::check(in, 936));
}

// Generating, reading and running the script on sample figures (the last tier applies).
void evaluate(benchmark::State& state)
{
    const ScriptInputs in = inputs(int(state.range(0)));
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
    const ScriptInputs in = inputs(int(state.range(0)));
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
