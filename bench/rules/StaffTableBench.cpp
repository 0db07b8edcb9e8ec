#include "bench/rules/BusyInputs.h"
#include "bench/rules/StaffRows.h"
#include "rules/ScriptGenerator.h"
#include "rules/StaffFigures.h"
#include "rules/StaffTable.h"
#include "rules/StaffTableFile.h"
#include "rules/StaffWorkbook.h"

#include <benchmark/benchmark.h>

namespace {

// The script in force: the same tiers paying one less per turn.
QString oldScript(int tiers)
{
    ScriptInputs in = bench::busyInputs(tiers);
    for (QString& line : in.rules)
        line.replace(QStringLiteral("\\点钟\\"), QStringLiteral("\\点钟\\0"));
    ScriptGenerator g;
    return g.Generate(in);
}

// Payday: the staff file read, the window's rules and the script in force turned into programs, every
// member run under both and the table with its totals made.
void payday(benchmark::State& state)
{
    const int tiers = 100;
    const ScriptInputs in = bench::busyInputs(tiers);
    const QByteArray csv = bench::staffCsv(in, int(state.range(0)));
    const QString old = oldScript(tiers);
    for (auto _ : state) {
        const StaffFigures figures = StaffFigures::fromBytes(csv, 936);
        const StaffScript now = StaffScript::fromInputs(in, 936);
        const StaffScript before = StaffScript::fromText(old);
        benchmark::DoNotOptimize(StaffTable::build(figures, now, &before));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The parts apart: reading the file, and the table of one script and of two.
void importOnly(benchmark::State& state)
{
    const QByteArray csv = bench::staffCsv(bench::busyInputs(100), int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(StaffFigures::fromBytes(csv, 936));
    state.SetBytesProcessed(state.iterations() * csv.size());
}

void tableOnly(benchmark::State& state)
{
    const ScriptInputs in = bench::busyInputs(100);
    const StaffFigures figures = StaffFigures::fromBytes(bench::staffCsv(in, int(state.range(0))), 936);
    const StaffScript now = StaffScript::fromInputs(in, 936);
    const StaffScript before = StaffScript::fromText(oldScript(100));
    const bool compare = state.range(1) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(StaffTable::build(figures, now, compare ? &before : nullptr));
}

void exportWorkbook(benchmark::State& state)
{
    const ScriptInputs in = bench::busyInputs(100);
    const StaffTable table =
        StaffTable::build(StaffFigures::fromBytes(bench::staffCsv(in, int(state.range(0))), 936),
                          StaffScript::fromInputs(in, 936));
    for (auto _ : state)
        benchmark::DoNotOptimize(state.range(1) ? StaffTableFile::xlsx(table) : StaffTableFile::csv(table));
}

} // namespace

// A workbook of range(0) members read: the archive opened, its sheet and strings parsed, the cells made
// figures. The workbook is the table's own export of them (every result column too: a wide sheet).
void workbookRead(benchmark::State& state)
{
    const ScriptInputs in = bench::busyInputs(100);
    const StaffTable table =
        StaffTable::build(StaffFigures::fromBytes(bench::staffCsv(in, int(state.range(0))), 936),
                          StaffScript::fromInputs(in, 936));
    const QByteArray book = StaffTableFile::xlsx(table);
    for (auto _ : state)
        benchmark::DoNotOptimize(StaffWorkbook::read(book));
    state.counters["workbook_bytes"] = double(book.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(payday)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(importOnly)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(tableOnly)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(exportWorkbook)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(workbookRead)->Arg(10000)->Unit(benchmark::kMillisecond);
