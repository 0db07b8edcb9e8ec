#include "app/ScriptFile.h"
#include "app/ScriptGenerator.h"

#include <benchmark/benchmark.h>

namespace {

// n count rule lines and n categories on each side.
ScriptInputs inputs(int n)
{
    ScriptInputs in;
    in.type = QStringLiteral("总钟");
    in.typeCal = QStringLiteral("点钟");
    for (int i = 0; i < n; ++i) {
        const QString k = QString::number(i);
        in.goodsIF << QStringLiteral("足疗") + k;
        in.goodsCal << QStringLiteral("按摩") + k;
        in.rules << QStringLiteral("(总钟>=%1)and(总钟<%2)\\点钟\\5").arg(i).arg(i + 1);
    }
    in.cardRules << QStringLiteral("(售卡业绩>=1000)\\提成比例\\0.05");
    return in;
}

void generate(benchmark::State& state)
{
    const ScriptInputs in = inputs(static_cast<int>(state.range(0)));
    ScriptGenerator g;
    for (auto _ : state)
        benchmark::DoNotOptimize(g.Generate(in));
    state.SetComplexityN(state.range(0));
}

// Generation and the code page conversion, as one press of the button does before writing.
void generateAndEncode(benchmark::State& state)
{
    const ScriptInputs in = inputs(static_cast<int>(state.range(0)));
    ScriptGenerator g;
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptFile::encode(g.Generate(in)));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(generate)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(generateAndEncode)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
