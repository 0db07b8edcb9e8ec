#include "app/HistoryWindow.h"
#include "app/StaffTableView.h"
#include "rules/ScriptHistory.h"
#include "tests/app/WindowTest.h"
#include "tests/support/WorkedExample.h"

// 文件 ▸ 历史阶梯…: the versions that 生成阶梯 replaced, newest first, opened back into the window or
// compared on the staff table. Driven offscreen with keys and clicks on the real widgets.
class HistoryWindowTest : public WindowTest {
    Q_OBJECT
private slots:
    void listsNewestFirst();
    void openPutsAVersionBackInForce();
    void openAsksAboutUnsavedChanges_data();
    void openAsksAboutUnsavedChanges();
    void foreignVersionComparedNotOpened();
    void limitOfTheDeployment();

private:
    // Two kept versions, the older paying 6 and the newer 7, and the script in force paying 8.
    void prepareFolder() override;
    HistoryWindow* openHistory();
    void clickRow(int row);
};

namespace {

const QString kScript = QStringLiteral("阶梯.txt");

QByteArray scriptOf(const ScriptInputs& in)
{
    ScriptGenerator g;
    return ScriptFile::encode(g.Generate(in), 936);
}

// The worked example with its second tier paying amount.
ScriptInputs paying(int amount)
{
    ScriptInputs in = testsupport::workedExample();
    in.rules[1] = QStringLiteral("(总钟>=20)\\总钟\\%1").arg(amount);
    return in;
}

const QDateTime kFirst(QDate(2026, 11, 2), QTime(18, 5, 9));

} // namespace

void HistoryWindowTest::prepareFolder()
{
    QVERIFY(QDir(m_dir->path()).mkdir(ScriptHistory::folderName()));
    m_dir->write(QStringLiteral("阶梯历史/") + ScriptHistory::fileName(kFirst), scriptOf(paying(6)));
    m_dir->write(QStringLiteral("阶梯历史/") + ScriptHistory::fileName(kFirst.addDays(30)),
                 scriptOf(paying(7)));
    m_dir->write(kScript, scriptOf(paying(8)));
}

// Ctrl+H, the file menu's 历史阶梯…; nullptr when no window shows.
HistoryWindow* HistoryWindowTest::openHistory()
{
    QTest::keyClick(f->edtGoodsIF, Qt::Key_H, Qt::ControlModifier);
    return f->historyWindow && f->historyWindow->isVisible() ? f->historyWindow : nullptr;
}

void HistoryWindowTest::clickRow(int row)
{
    QTableWidget* t = f->historyWindow->tblVersions;
    const QRect r = t->visualRect(t->model()->index(row, 0));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
}

void HistoryWindowTest::listsNewestFirst()
{
    QCOMPARE(f->actHistory->text(), QStringLiteral("历史阶梯…"));
    QVERIFY(f->mnuFile->actions().contains(f->actHistory));
    HistoryWindow* h = openHistory();
    QVERIFY(h);
    QTableWidget* t = h->tblVersions;
    QCOMPARE(t->rowCount(), 3);
    const auto text = [t](int row, int column) { return t->item(row, column)->text(); };
    QCOMPARE(text(0, 0), QStringLiteral("现行（阶梯.txt）"));
    QCOMPARE(text(1, 0), QStringLiteral("2026-12-02 18:05:09"));
    QCOMPARE(text(2, 0), QStringLiteral("2026-11-02 18:05:09"));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(text(row, 1), QStringLiteral("钟数阶梯 2 档，售卡阶梯 1 档"));
    QCOMPARE(text(0, 2), QStringLiteral("钟数阶梯第2档：每钟 7 元 → 每钟 8 元\n售卡阶梯：不变"));
    QCOMPARE(text(1, 2), QStringLiteral("钟数阶梯第2档：每钟 6 元 → 每钟 7 元\n售卡阶梯：不变"));
    QCOMPARE(text(2, 2), QStringLiteral("（最早保存的一版）"));
    QVERIFY2(h->lblFolder->text().contains(QDir::toNativeSeparators(m_dir->file(QStringLiteral("阶梯历史")))),
             qPrintable(h->lblFolder->text()));
    QVERIFY2(h->lblFolder->text().contains(QStringLiteral("每一版都保留")), qPrintable(h->lblFolder->text()));
    QVERIFY(h->btnOpen->isEnabled() && h->btnCompare->isEnabled());
}

// 打开 loads a version; 生成阶梯 then puts it back in force and keeps the one it replaces, which the
// history window shows at once.
void HistoryWindowTest::openPutsAVersionBackInForce()
{
    HistoryWindow* h = openHistory();
    QVERIFY(h);
    clickRow(2);
    QCOMPARE(h->selectedRow(), 2);
    QTest::mouseClick(h->btnOpen, Qt::LeftButton);
    QCOMPARE(f->scriptInputs(), paying(6));
    QVERIFY(!f->isModified());
    QCOMPARE(f->windowTitle(), QStringLiteral("阶梯生成器 - 阶梯 2026-11-02 18-05-09.txt"));
    QVERIFY2(f->lblStatus->isVisible() &&
                 f->lblStatus->text().contains(QStringLiteral("按“生成阶梯”可让它重新生效")),
             qPrintable(f->lblStatus->text()));

    m_dialogs->setNextChoice(0);
    QTest::mouseClick(f->btnSave, Qt::LeftButton);
    QVERIFY2(
        m_dialogs->questions.value(0).text.contains(QStringLiteral("钟数阶梯第2档：每钟 8 元 → 每钟 6 元")),
        qPrintable(m_dialogs->questions.value(0).text));
    QCOMPARE(m_dir->read(kScript), scriptOf(paying(6)));
    QCOMPARE(f->windowTitle(), QStringLiteral("阶梯生成器 - 阶梯.txt"));
    QVERIFY(!f->lblStatus->isVisible());
    QCOMPARE(h->tblVersions->rowCount(), 4);
    QCOMPARE(h->tblVersions->item(0, 2)->text(),
             QStringLiteral("钟数阶梯第2档：每钟 8 元 → 每钟 6 元\n售卡阶梯：不变"));
    QCOMPARE(ScriptHistory(m_dir->file(kScript)).versions().size(), 3);
}

void HistoryWindowTest::openAsksAboutUnsavedChanges_data()
{
    QTest::addColumn<int>("answer"); // 生成 / 不生成 / 取消
    QTest::addColumn<bool>("opened");
    QTest::newRow("不生成") << 1 << true;
    QTest::newRow("取消") << 2 << false;
    QTest::newRow("Escape") << -1 << false;
}

void HistoryWindowTest::openAsksAboutUnsavedChanges()
{
    QFETCH(int, answer);
    QFETCH(bool, opened);
    f->lstGoodsList->addItem(QStringLiteral("按摩"));
    HistoryWindow* h = openHistory();
    QVERIFY(h);
    m_dialogs->setNextChoice(answer);
    // A double-click on the row, as the system delivers it: a click, then the double-click.
    const QPoint at = h->tblVersions->visualRect(h->tblVersions->model()->index(1, 1)).center();
    QTest::mouseClick(h->tblVersions->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(h->tblVersions->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(m_dialogs->questions.size(), 1);
    QCOMPARE(m_dialogs->questions[0].buttons, (QStringList{"生成", "不生成", "取消"}));
    QCOMPARE(f->scriptInputs() == paying(7), opened);
    QCOMPARE(m_dir->read(kScript), scriptOf(paying(8)));
}

// A version the builder didn't write is listed, compared on the staff table, and not opened.
void HistoryWindowTest::foreignVersionComparedNotOpened()
{
    QByteArray foreign = scriptOf(paying(7));
    foreign.replace("VarClock * (7)", "VarClock * (7) + 1");
    m_dir->write(QStringLiteral("阶梯历史/") + ScriptHistory::fileName(kFirst.addDays(40)), foreign);
    HistoryWindow* h = openHistory();
    QVERIFY(h);
    QTableWidget* t = h->tblVersions;
    QCOMPARE(t->rowCount(), 4);
    QCOMPARE(t->item(1, 1)->text(), QStringLiteral("不是生成器写出的"));
    QVERIFY2(t->item(1, 2)->text().startsWith(QStringLiteral("不是阶梯生成器写出的，不能打开，只能对比")),
             qPrintable(t->item(1, 2)->text()));
    QCOMPARE(t->item(0, 2)->text(), QStringLiteral("上一版不是阶梯生成器写出的，列不出改动"));
    clickRow(1);
    QVERIFY(!h->btnOpen->isEnabled());
    QVERIFY(h->btnCompare->isEnabled());
    QTest::keyClick(t, Qt::Key_Return); // no way around the button
    QCOMPARE(f->scriptInputs(), TQuandelForm().scriptInputs());

    QTest::mouseClick(h->btnCompare, Qt::LeftButton);
    QTRY_VERIFY(f->staffTable && f->staffTable->isVisible());
    QVERIFY(f->staffTable->btnCompare->isChecked());
    QCOMPARE(f->staffTable->windowTitle(), QStringLiteral("员工提成表 - 对比 阶梯 2026-12-12 18-05-09.txt"));
    QVERIFY(m_dialogs->messages.isEmpty());
    // Off and on again: the script in force.
    QTest::mouseClick(f->staffTable->btnCompare, Qt::LeftButton);
    QCOMPARE(f->staffTable->windowTitle(), QStringLiteral("员工提成表"));

    // Enter on a version the builder wrote opens it.
    clickRow(2);
    QTest::keyClick(t, Qt::Key_Return);
    QCOMPARE(f->scriptInputs(), paying(7));
}

void HistoryWindowTest::limitOfTheDeployment()
{
    platform::DeploymentSettings settings = platform::DeploymentSettings::defaults();
    settings.historyLimit = 2;
    f = std::make_unique<TQuandelForm>(settings);
    f->show();
    QApplication::setActiveWindow(f.get());
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    f->openScriptInForce();
    f->lstRules->item(1)->setText(QStringLiteral("(总钟>=20)\\总钟\\9"));
    m_dialogs->setNextChoice(0);
    QTest::mouseClick(f->btnSave, Qt::LeftButton);
    const QList<ScriptHistory::Version> kept = ScriptHistory(m_dir->file(kScript)).versions();
    QCOMPARE(kept.size(), 2); // the oldest went
    QFile newest(kept.first().path);
    QVERIFY(newest.open(QIODevice::ReadOnly));
    QCOMPARE(newest.readAll(), scriptOf(paying(8)));
    HistoryWindow* h = openHistory();
    QVERIFY(h);
    QVERIFY2(h->lblFolder->text().contains(QStringLiteral("只保留最新的 2 版")),
             qPrintable(h->lblFolder->text()));
    QCOMPARE(h->tblVersions->rowCount(), 3);
}

QTEST_MAIN(HistoryWindowTest)
#include "HistoryWindowTest.moc"
