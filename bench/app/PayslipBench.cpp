#include "app/PayslipPrinter.h"
#include "bench/rules/BusyInputs.h"
#include "bench/rules/StaffRows.h"
#include "rules/Payslip.h"
#include "rules/StaffFigures.h"
#include "rules/StaffTable.h"

#include <benchmark/benchmark.h>

namespace {

// range(0) members' payslips, old rules beside new, into one A4 PDF in memory: the slips made from the
// table, set and painted, the font embedded.
void payslipsToOnePdf(benchmark::State& state)
{
    const ScriptInputs in = bench::busyInputs(100);
    ScriptInputs before = in;
    for (QString& line : before.rules)
        line.replace(QStringLiteral("\\点钟\\"), QStringLiteral("\\点钟\\0"));
    const StaffScript now = StaffScript::fromInputs(in, 936);
    const StaffScript old = StaffScript::fromInputs(before, 936);
    const StaffTable table =
        StaffTable::build(StaffFigures::fromBytes(bench::staffCsv(in, int(state.range(0))), 936), now, &old);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QList<Payslip> slips = Payslip::of(table, QStringLiteral("2027年1月 提成明细"));
        bytes = PayslipPrinter::pdf(slips, slips.first().title).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pdf_bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(payslipsToOnePdf)->Arg(1000)->Unit(benchmark::kMillisecond);
