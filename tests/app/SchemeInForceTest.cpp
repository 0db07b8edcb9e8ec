#include "app/StaffTableModel.h"
#include "app/StaffTableView.h"
#include "rules/ScriptHistory.h"
#include "tests/app/WindowTest.h"
#include "tests/support/WorkedExample.h"

// The scheme in force: the window opens it at its start, 生成阶梯 says what changes against it before
// replacing it, and the script replaced is kept in 阶梯历史. Driven as the operator drives the window.
class SchemeInForceTest : public WindowTest {
    Q_OBJECT
private slots:
    void start_data();
    void start();
    void startLeavesWhatWasTyped();
    void boxSaysWhatChanges_data();
    void boxSaysWhatChanges();
    void everyTierDroppedGoesBackToEditing();
    void staffTableDifferenceSaid();
    void replacedScriptKept();
    void notKeptNothingReplaced();

private:
    // Each test writes the script in force first and starts the window itself.
    bool windowAtInit() const override { return false; }
    void startWindow();
    void steps(const QString& script);
    void type(QWidget* w, const QString& text);
};

namespace {

const QString kScript = QStringLiteral("阶梯.txt");

} // namespace

// The window as the program starts it: the pages and the script in force after the first paint.
void SchemeInForceTest::startWindow()
{
    startBuildingAfterFirstPaint();
    f->openScriptInForceAfterFirstPaint();
    QVERIFY(!f->hiddenPagesBuilt());
    f->show();
    QApplication::setActiveWindow(f.get());
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    QTRY_VERIFY(f->hiddenPagesBuilt());
    QTest::qWait(0);
}

// Text into a field as the operator types it: ASCII as keys, Chinese as an input method commits it.
void SchemeInForceTest::type(QWidget* w, const QString& text)
{
    if (auto* combo = qobject_cast<QComboBox*>(w))
        w = combo->lineEdit();
    w->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(c);
            QApplication::sendEvent(w, &commit);
        }
    }
}

// Steps of the operator, blank-separated: "rule:>=/30/12" a count tier, "card:>=/500/0.03" a card-sale
// tier, "if:按摩" and "cal:按摩" a category, "del-rule:1" and "del-card:0" a line deleted with the Delete
// key, "apart" the check box 售卡单独统计, "kind" the count tiers' next 计算方式.
void SchemeInForceTest::steps(const QString& script)
{
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        const QString what = step.section(u':', 0, 0);
        const QStringList parts = step.section(u':', 1).split(u'/');
        if (what == u"rule") {
            f->pgcMian->setCurrentIndex(0);
            type(f->cbbSymbol1, parts[0]);
            type(f->edtIFNum1, parts[1]);
            type(f->edtRuleMoney, parts[2]);
            click(f->btnAddRule);
        } else if (what == u"card") {
            f->pgcMian->setCurrentIndex(1);
            type(f->cbbCardSymbol1, parts[0]);
            type(f->edtCardSale1, parts[1]);
            type(f->edtRebate, parts[2]);
            click(f->btnAddCardSaleRule);
        } else if (what == u"if" || what == u"cal") {
            f->pgcMian->setCurrentIndex(0);
            QLineEdit* edit = what == u"if" ? f->edtGoodsIF : f->edtGoodsCal;
            type(edit, parts[0]);
            QTest::keyClick(edit, Qt::Key_Return);
        } else if (what == u"del-rule" || what == u"del-card") {
            QListWidget* list = what == u"del-rule" ? f->lstRules : f->lstCardSaleRule;
            f->pgcMian->setCurrentIndex(what == u"del-rule" ? 0 : 1);
            list->setCurrentRow(parts[0].toInt());
            list->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(list, Qt::Key_Delete);
        } else if (what == u"kind") { // the count page's 计算方式 one down, with the keyboard
            f->pgcMian->setCurrentIndex(0);
            f->cbbTierKind->setFocus(Qt::TabFocusReason);
            QTest::keyClick(f->cbbTierKind, Qt::Key_Down);
        } else if (what == u"apart") {
            f->pgcMian->setCurrentIndex(1);
            click(f->chkModelType);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

void SchemeInForceTest::start_data()
{
    QTest::addColumn<QByteArray>("file"); // "" for none
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("status"); // a part of the status line; empty: none shown

    QTest::newRow("no script: empty") << QByteArray() << false << "";
    QTest::newRow("the builder's script") << testData("worked-example.gbk.txt") << true << "";
    QTest::newRow("empty lists") << testData("empty-lists.gbk.txt") << true << "";
    QTest::newRow("edited by hand")
        << testData("worked-example.gbk.txt").replace("VarClock * (8)", "VarClock * (8) + 1") << false
        << "这不是阶梯生成器写出的脚本，没有读入：第";
    QTest::newRow("bytes that aren't GBK") << QByteArray("//\xff\xff\r\n") << false << "无效的字节";
    QTest::newRow("an empty file") << QByteArray(" ") << false << "这不是阶梯生成器写出的脚本";
}

// At the start the window opens the script in force as 打开阶梯… would and names it; one it can't open is
// said once in the status line, the window left empty and the file as it was.
void SchemeInForceTest::start()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, opened);
    QFETCH(QString, status);
    if (!file.isEmpty())
        m_dir->write(kScript, file);
    startWindow();

    QCOMPARE(f->windowTitle(),
             opened ? QStringLiteral("阶梯生成器 - 阶梯.txt") : QStringLiteral("阶梯生成器"));
    if (file == testData("worked-example.gbk.txt"))
        QCOMPARE(f->scriptInputs(), testsupport::workedExample());
    else if (!opened)
        QCOMPARE(f->scriptInputs(), TQuandelForm().scriptInputs());
    QVERIFY(!f->isModified()); // compared with what was opened
    QCOMPARE(f->lblStatus && f->lblStatus->isVisible(), !status.isEmpty());
    QTRY_COMPARE(f->pgcMian->height(), 645); // the window grows by the status line: the pages keep their room
    if (!status.isEmpty()) {
        QVERIFY2(f->lblStatus->text().contains(status), qPrintable(f->lblStatus->text()));
        QVERIFY2(f->lblStatus->text().contains(QStringLiteral("窗口从空白开始，文件保持原样")),
                 qPrintable(f->lblStatus->text()));
    }
    QVERIFY(m_dialogs->messages.isEmpty()); // no box to dismiss
    QVERIFY(m_dialogs->questions.isEmpty());
    QCOMPARE(m_dir->read(kScript), file);
    QVERIFY(f->close()); // nothing changed since: no question
    QVERIFY(m_dialogs->questions.isEmpty());
}

// What the operator typed before the script was read isn't replaced by it.
void SchemeInForceTest::startLeavesWhatWasTyped()
{
    m_dir->write(kScript, testData("worked-example.gbk.txt"));
    startBuildingAfterFirstPaint();
    f->lstGoodsList->addItem(QStringLiteral("按摩"));
    f->openScriptInForce();
    QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("按摩")});
    QCOMPARE(f->windowTitle(), QStringLiteral("阶梯生成器"));
}

void SchemeInForceTest::boxSaysWhatChanges_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<int>("defaultIndex");

    const auto row = [](const char* name, const char* steps, const QStringList& says, int defaultIndex) {
        QTest::newRow(name) << QString::fromUtf8(steps) << says << defaultIndex;
    };
    row("nothing changed", "",
        {"规则完全相同，生成的阶梯文件不会有任何变化", "钟数阶梯：不变\n售卡阶梯：不变"}, 0);
    row("a tier added", "rule:</10/3", {"钟数阶梯新增第3档：总钟不足 10 钟：每钟 3 元\n售卡阶梯：不变"}, 0);
    row("a tier removed", "del-rule:0",
        {"钟数阶梯删去第1档：总钟 10 钟及以上、不足 20 钟：每钟 5 元\n售卡阶梯：不变"}, 0);
    row("a card-sale tier added and 售卡单独统计", "card:>=/500/0.03 apart",
        {"钟数阶梯：不变\n售卡阶梯新增第2档：售卡业绩 500 元及以上：按 3% 提成\n"
         "售卡单独统计：不单独统计（与钟数提成相加） → 单独统计（记入“阶梯点钟提成”）"},
        0);
    row("a category on both sides", "if:按摩 cal:按摩",
        {"判断档位：足疗的总钟合计 → 足疗、按摩的总钟合计\n计算提成：足疗的总钟合计 → 足疗、按摩的总钟合计"},
        0);
    row("the count tiers made 超额累进", "kind",
        {"钟数阶梯计算方式：按达到的档全额计算 → 超额累进\n钟数阶梯第1档：总钟 10 钟及以上、不足 20 钟 → 第 "
         "10–19 钟"},
        0);
    // The new tier lies under the old one of 20 and up: the checks warn, and that goes back to editing.
    row("with a warning", "rule:>=/25/9",
        {"钟数阶梯新增第3档：总钟 25 钟及以上：每钟 9 元", "永远用不上", "仍然生成阶梯文件吗？"}, 1);
}

// The box before the write: the changes against the script in force in the rule sheet's words, that the
// old one goes into the history, and the checks' warnings; 返回修改 writes nothing.
void SchemeInForceTest::boxSaysWhatChanges()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, says);
    QFETCH(int, defaultIndex);
    const QByteArray inForce = testData("worked-example.gbk.txt");
    m_dir->write(kScript, inForce);
    startWindow();
    this->steps(steps);

    m_dialogs->setNextChoice(1); // 返回修改
    click(f->btnSave);
    QCOMPARE(m_dialogs->questions.size(), 1);
    const auto& q = m_dialogs->questions[0];
    QVERIFY2(q.text.startsWith(QStringLiteral("和现行的“阶梯.txt”相比：\n")), qPrintable(q.text));
    for (const QString& part : says)
        QVERIFY2(q.text.contains(part), qPrintable(q.text));
    // A file of the same rules isn't kept again.
    QCOMPARE(q.text.contains(QStringLiteral("\n\n生成后，原来的“阶梯.txt”存入“阶梯历史”文件夹。\n")),
             !steps.isEmpty());
    QCOMPARE(q.buttons, (QStringList{"生成", "返回修改"}));
    QVERIFY2(q.defaultIndex == defaultIndex, qPrintable(q.text));
    QCOMPARE(q.icon, defaultIndex ? platform::MB_ICONWARNING : platform::MB_ICONQUESTION);
    QCOMPARE(m_dir->read(kScript), inForce);
    QVERIFY(m_dialogs->messages.isEmpty());
    QVERIFY(!QFileInfo::exists(m_dir->file(ScriptHistory::folderName())));

    // 生成 writes it, and the one it replaced is kept (none when the file is the same).
    m_dialogs->setNextChoice(0);
    click(f->btnSave);
    QCOMPARE(m_dialogs->messages.last().text, QStringLiteral("阶梯文件生成成功!"));
    const QList<ScriptHistory::Version> kept = ScriptHistory(m_dir->file(kScript)).versions();
    QCOMPARE(kept.size(), steps.isEmpty() ? 0 : 1);
    if (!kept.isEmpty()) {
        QFile version(kept.first().path);
        QVERIFY(version.open(QIODevice::ReadOnly));
        QCOMPARE(version.readAll(), inForce);
    }
}

// Every tier gone over a script that has tiers: a warning of its own, whose default goes back to editing.
void SchemeInForceTest::everyTierDroppedGoesBackToEditing()
{
    const QByteArray inForce = testData("worked-example.gbk.txt");
    m_dir->write(kScript, inForce);
    startWindow();
    steps(QStringLiteral("del-rule:1 del-rule:0 del-card:0"));
    QVERIFY(f->scriptInputs().rules.isEmpty() && f->scriptInputs().cardRules.isEmpty());

    m_dialogs->setNextChoice(-1); // Escape
    click(f->btnSave);
    QCOMPARE(m_dialogs->questions.size(), 1);
    const auto& q = m_dialogs->questions[0];
    QVERIFY2(
        q.text.startsWith(QStringLiteral("这些规则一档阶梯也没有：生成后，所有员工的阶梯提成都会是 0。")),
        qPrintable(q.text));
    QVERIFY2(q.text.contains(QStringLiteral("现行的“阶梯.txt”有钟数阶梯 2 档，售卡阶梯 1 档。")),
             qPrintable(q.text));
    QCOMPARE(q.buttons[q.defaultIndex], QStringLiteral("返回修改"));
    QCOMPARE(q.icon, platform::MB_ICONWARNING);
    QCOMPARE(m_dir->read(kScript), inForce);
}

// With the staff table open and figures imported, the box says what the change costs in all.
void SchemeInForceTest::staffTableDifferenceSaid()
{
    m_dir->write(kScript, testData("worked-example.gbk.txt"));
    m_dir->write(QStringLiteral("员工.csv"), "工号,足疗|次数,售卡|业绩\r\n0001,25,1200\r\n0002,12,0\r\n");
    startWindow();
    // The second tier pays 10 in place of 8.
    f->lstRules->item(1)->setText(QStringLiteral("(总钟>=20)\\总钟\\10"));
    f->pgcMian->setCurrentIndex(2);
    click(f->btnStaffTable);
    QTRY_VERIFY(f->staffTable && f->staffTable->isVisible());
    m_dialogs->setNextFileName(m_dir->file(QStringLiteral("员工.csv")));
    click(f->staffTable->btnImport);
    QVERIFY(f->staffTable->figures());

    m_dialogs->setNextChoice(1);
    click(f->btnSave);
    QCOMPARE(m_dialogs->questions.size(), 1);
    const QString& text = m_dialogs->questions[0].text;
    QVERIFY2(text.contains(QStringLiteral("钟数阶梯第2档：每钟 8 元 → 每钟 10 元")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("员工提成表的 2 名员工：差额合计 +50.0000 元（新提成减现行提成）")),
             qPrintable(text));

    // Beside the script in force, the table follows it when it is replaced: no difference left.
    const auto totalDifference = [this] {
        const StaffTable& t = f->staffTable->model().table();
        for (const StaffTable::Column& c : t.columns())
            if (c.header == StaffTable::differenceHeader())
                return StaffTable::moneyText(StaffTable::number(t.total(), c));
        return QString();
    };
    click(f->staffTable->btnCompare);
    QCOMPARE(totalDifference(), QStringLiteral("50.0000"));
    m_dialogs->setNextChoice(0);
    click(f->btnSave);
    QCOMPARE(m_dialogs->messages.last().text, QStringLiteral("阶梯文件生成成功!"));
    QVERIFY(f->staffTable->btnCompare->isChecked());
    QCOMPARE(totalDifference(), QStringLiteral("0.0000"));
}

// Two generations: the first script is kept once the second replaces it, named by the time; the history
// window's folder is the one beside the script.
void SchemeInForceTest::replacedScriptKept()
{
    startWindow();
    steps(QStringLiteral("if:足疗 cal:足疗 rule:>=/10/5"));
    click(f->btnSave); // no script yet: nothing to ask, nothing to keep
    QVERIFY2(m_dialogs->questions.isEmpty(), qPrintable(m_dialogs->questions.value(0).text));
    QCOMPARE(f->windowTitle(), QStringLiteral("阶梯生成器 - 阶梯.txt"));
    const QByteArray first = m_dir->read(kScript);
    QVERIFY(!QFileInfo::exists(m_dir->file(ScriptHistory::folderName())));

    steps(QStringLiteral("rule:</10/3"));
    m_dialogs->setNextChoice(0);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    click(f->btnSave);
    const QList<ScriptHistory::Version> kept = ScriptHistory(m_dir->file(kScript)).versions();
    QCOMPARE(kept.size(), 1);
    QFile version(kept.first().path);
    QVERIFY(version.open(QIODevice::ReadOnly));
    QCOMPARE(version.readAll(), first);
    QVERIFY(kept.first().replaced >= before.addSecs(-1) &&
            kept.first().replaced <= QDateTime::currentDateTime());
    QVERIFY(m_dir->read(kScript) != first);
}

// The old file can't be kept: nothing is replaced, and the box says why and what to do.
void SchemeInForceTest::notKeptNothingReplaced()
{
    const QByteArray inForce = testData("worked-example.gbk.txt");
    m_dir->write(kScript, inForce);
    m_dir->write(ScriptHistory::folderName(), "a file where the folder goes");
    startWindow();
    steps(QStringLiteral("rule:>=/30/12"));
    m_dialogs->setNextChoice(0);
    click(f->btnSave);
    QCOMPARE(m_dialogs->messages.size(), 1);
    const auto& box = m_dialogs->messages[0];
    QCOMPARE(box.flags & platform::MB_ICONMASK, platform::MB_ICONERROR);
    QVERIFY2(box.text.contains(QStringLiteral("阶梯文件没有生成，现行的“阶梯.txt”保持不变")),
             qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("位置上有一个同名的文件")), qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("然后再按“生成阶梯”")), qPrintable(box.text));
    QCOMPARE(m_dir->read(kScript), inForce);
    QVERIFY(f->isModified()); // the rules wait for the next press
}

QTEST_MAIN(SchemeInForceTest)
#include "SchemeInForceTest.moc"
