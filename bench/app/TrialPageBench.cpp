#include "app/QuandelFrm.h"
#include "rules/TrialCalculation.h"
#include "bench/rules/BusyInputs.h"
#include "platform/DeploymentSettings.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

namespace {

using bench::busyInputs;

// The calculation alone, as the page runs it on every change: checks, statements, the run.
void trialCalculation(benchmark::State& state)
{
    const ScriptInputs in = busyInputs(int(state.range(0)));
    TrialCalculation trial(936);
    for (const QString& field : TrialCalculation::fields(in))
        trial.setFigure(field, QStringLiteral("160"));
    const ScriptGenerator generator;
    for (auto _ : state)
        benchmark::DoNotOptimize(trial.calculate(in, generator));
}

// The window offscreen, made once for all runs.
std::unique_ptr<TQuandelForm> window(int n)
{
    auto f = std::make_unique<TQuandelForm>(platform::DeploymentSettings::defaults());
    const ScriptInputs in = busyInputs(n);
    f->lstGoodsList->addItems(in.goodsIF);
    f->lstGoodsListCal->addItems(in.goodsCal);
    f->cbbTypeCal->setCurrentIndex(1);
    f->lstRules->addItems(in.rules);
    f->lstCardSaleRule->addItems(in.cardRules);
    f->show();
    QApplication::processEvents();
    return f;
}

// One keystroke in a figure field of the trial page, until the page shows its result.
void windowFigureTyped(benchmark::State& state)
{
    const auto f = window(int(state.range(0)));
    QLineEdit* figure = f->figureEdit(QStringLiteral("足疗|次数"));
    int k = 0;
    for (auto _ : state) {
        figure->setText(QString::number(100 + (k++ % 400)));
        QApplication::processEvents();
    }
    if (!f->trialResult().calculated)
        state.SkipWithError("no result");
}

// One rule line added and one taken away, until the page shows the new problems and statements.
void windowRuleAdded(benchmark::State& state)
{
    const auto f = window(int(state.range(0)));
    for (auto _ : state) {
        f->lstRules->addItem(QStringLiteral("(总钟>=100000)\\点钟\\1"));
        QApplication::processEvents();
        delete f->lstRules->takeItem(f->lstRules->count() - 1);
        QApplication::processEvents();
    }
}

} // namespace

BENCHMARK(trialCalculation)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(windowFigureTyped)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(windowRuleAdded)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
