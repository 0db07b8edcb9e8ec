#include "app/QuandelFrm.h"
#include "app/StaffTableModel.h"
#include "app/StaffTableView.h"
#include "bench/rules/BusyInputs.h"
#include "bench/rules/StaffRows.h"
#include "platform/AtomicFile.h"
#include "platform/DeploymentSettings.h"
#include "platform/Dialogs.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Answers the import's file dialog with one file; shows nothing.
class OneFile : public platform::DialogPresenter {
public:
    explicit OneFile(QString path) : m_path(std::move(path)) { platform::setDialogPresenter(this); }
    ~OneFile() override { platform::setDialogPresenter(nullptr); }
    int messageBox(const QString&, const QString&, unsigned) override { return platform::IDOK; }
    int messageBoxWithDetail(const QString&, const QString&, const QString&, unsigned) override
    {
        return platform::IDOK;
    }
    bool inputQuery(const QString&, const QString&, QString&) override { return false; }
    int ask(const QString&, const QString&, const QStringList&, int, unsigned) override { return -1; }
    QString openFileName(const QString&, const QString&, const QString&) override { return m_path; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }

private:
    QString m_path;
};

// One change of the rules with the staff table open on range(0) members of a 100-tier script, until the
// trial page and the table show the new figures: a rule line added, then taken away (two changes per
// iteration).
void staffTableFollowsRules(benchmark::State& state)
{
    const ScriptInputs in = bench::busyInputs(100);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("staff.csv"));
    platform::replaceFile(path, bench::staffCsv(in, int(state.range(0))));
    const OneFile dialogs(path);
    auto f = std::make_unique<TQuandelForm>(platform::DeploymentSettings::defaults());
    f->lstGoodsList->addItems(in.goodsIF);
    f->lstGoodsListCal->addItems(in.goodsCal);
    f->cbbTypeCal->setCurrentIndex(1);
    f->lstRules->addItems(in.rules);
    f->lstCardSaleRule->addItems(in.cardRules);
    f->show();
    QApplication::processEvents();
    f->btnStaffTable->click();
    f->staffTable->btnImport->click();
    QApplication::processEvents();
    if (f->staffTable->model().rowCount() != state.range(0) + 1)
        state.SkipWithError("not imported");
    for (auto _ : state) {
        f->lstRules->addItem(QStringLiteral("(总钟>=100000)\\点钟\\1"));
        QApplication::processEvents();
        delete f->lstRules->takeItem(f->lstRules->count() - 1);
        QApplication::processEvents();
    }
    if (!f->staffTable->isCurrent())
        state.SkipWithError("table not current");
}

} // namespace

BENCHMARK(staffTableFollowsRules)->Arg(1000)->Unit(benchmark::kMillisecond);
