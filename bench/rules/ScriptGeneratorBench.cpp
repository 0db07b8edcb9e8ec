#include "rules/ScriptFile.h"
#include "rules/ScriptGenerator.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <malloc.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>

namespace {

constexpr int kCodePage = 936;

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

// A number from /proc/self/status ("VmHWM", "VmRSS"), in bytes.
double statusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) * 1024;
    return 0;
}

// How much the process's peak resident memory rises above where it stands while run runs. Memory that
// earlier rounds freed goes back to the system first, or run would reuse it unseen; writing 5 to
// clear_refs then starts the peak afresh from the current size.
template <typename Run> double peakRise(Run run)
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const double start = statusBytes("VmRSS");
    run();
    return statusBytes("VmHWM") - start;
}

// Time per line of the file at n lines.
benchmark::Counter perLine(const benchmark::State& state)
{
    return benchmark::Counter(double(state.range(0)),
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Generating the whole text in memory, as the window does for its preview.
void generate(benchmark::State& state)
{
    const ScriptInputs in = inputs(static_cast<int>(state.range(0)));
    ScriptGenerator g;
    for (auto _ : state)
        benchmark::DoNotOptimize(g.Generate(in));
    state.counters["per_line"] = perLine(state);
    state.SetComplexityN(state.range(0));
}

// The same lines as 超额累进 bands on both pages: the bands are sorted and their full pay summed first.
void generateProgressive(benchmark::State& state)
{
    ScriptInputs in = inputs(static_cast<int>(state.range(0)));
    in.countKind = in.cardKind = RuleLines::TierKind::Progressive;
    ScriptGenerator g;
    for (auto _ : state)
        benchmark::DoNotOptimize(g.Generate(in));
    state.counters["per_line"] = perLine(state);
    state.SetComplexityN(state.range(0));
}

// Generating piece by piece, each piece dropped: the generator's own time per line, without memory
// growth or the file.
void generatePieces(benchmark::State& state)
{
    const ScriptInputs in = inputs(static_cast<int>(state.range(0)));
    ScriptGenerator g;
    qsizetype size = 0;
    for (auto _ : state)
        g.GenerateTo(in, [&](QStringView piece) { size += piece.size(); });
    benchmark::DoNotOptimize(size);
    state.counters["per_line"] = perLine(state);
}

// Encoding and writing bytes of a script that exists already: what generating straight into the file is
// measured against. Sets the counters that the two share.
void baseline(benchmark::State& state)
{
    const ScriptInputs in = inputs(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("阶梯.txt"));
    const QString text = ScriptGenerator().Generate(in);
    for (auto _ : state)
        ScriptFile::write(path, text, kCodePage);
    const double bytes = double(QFileInfo(path).size());
    state.counters["bytes"] = bytes;
    state.counters["per_line"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The text exists before the round starts, so only what encoding and writing add counts.
    state.counters["peak_per_byte"] = peakRise([&] { ScriptFile::write(path, text, kCodePage); }) / bytes;
}

// One press of the button without the checks: generating, encoding and writing, piece by piece. Each
// round also writes the baseline, untimed, so vs_baseline compares the two under the same conditions.
void generateAndWrite(benchmark::State& state)
{
    const ScriptInputs in = inputs(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("阶梯.txt"));
    const QString basePath = dir.filePath(QStringLiteral("baseline.txt"));
    const QString text = ScriptGenerator().Generate(in);
    ScriptGenerator g;
    using Clock = std::chrono::steady_clock;
    Clock::duration generating{}, writing{};
    for (auto _ : state) {
        state.PauseTiming();
        auto t = Clock::now();
        ScriptFile::write(basePath, text, kCodePage);
        writing += Clock::now() - t;
        state.ResumeTiming();
        t = Clock::now();
        ScriptFile::write(g, in, path, kCodePage);
        generating += Clock::now() - t;
    }
    const double bytes = double(QFileInfo(path).size());
    state.counters["bytes"] = bytes;
    state.counters["vs_baseline"] = double(generating.count()) / double(writing.count());
    state.counters["per_line"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_per_byte"] = peakRise([&] { ScriptFile::write(g, in, path, kCodePage); }) / bytes;
    state.SetComplexityN(state.range(0));
}

// One press of the button as it is: the checks, which read the whole script, then generating, encoding
// and writing. Compared with the baseline as generateAndWrite is.
void writeChecked(benchmark::State& state)
{
    const ScriptInputs in = inputs(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("阶梯.txt"));
    const QString basePath = dir.filePath(QStringLiteral("baseline.txt"));
    const QString text = ScriptGenerator().Generate(in);
    ScriptGenerator g;
    using Clock = std::chrono::steady_clock;
    Clock::duration checked{}, writing{};
    for (auto _ : state) {
        state.PauseTiming();
        auto t = Clock::now();
        ScriptFile::write(basePath, text, kCodePage);
        writing += Clock::now() - t;
        state.ResumeTiming();
        t = Clock::now();
        benchmark::DoNotOptimize(ScriptFile::writeChecked(g, in, path, kCodePage));
        checked += Clock::now() - t;
    }
    const double bytes = double(QFileInfo(path).size());
    state.counters["bytes"] = bytes;
    state.counters["vs_baseline"] = double(checked.count()) / double(writing.count());
    state.counters["per_line"] = perLine(state);
    state.counters["peak_per_byte"] =
        peakRise([&] { benchmark::DoNotOptimize(ScriptFile::writeChecked(g, in, path, kCodePage)); }) / bytes;
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(generate)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(generateProgressive)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(generatePieces)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// The writes wait for the disk off the processor, and writeChecked works on threads besides the main one:
// these are timed, per_line included, by the clock on the wall.
BENCHMARK(baseline)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(generateAndWrite)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(writeChecked)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
