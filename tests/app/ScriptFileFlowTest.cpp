/*
 * Drives the main window through opening a script, editing and generating it, and exporting the
 * rules as a PDF, with real files in the test folder. Dialog answers are queued in m_dialogs
 * before the action that uses them, and the requests, questions and messages it recorded are
 * checked afterwards. Queuing an answer after the click or key would be too late. The tables of
 * rows feed the tests of the same name: steps build the rules, then the test compares what was
 * asked, shown and written with the row.
 */
#include "app/Controls.h"
#include "tests/app/WindowTest.h"

// 打开阶梯… and the rule sheet of what was read: the month's adjustment.
class ScriptFileFlowTest : public WindowTest {
    Q_OBJECT
private slots:
    void openChangeOneTierAndGenerate();
    // Qt Test pairs a slot ending in _data with the one named before it and runs that test once
    // per row, so the two names must stay in step.
    void openScript_data();
    void openScript();
    void ruleSheetExported();
    void ruleSheetStartsInTheScriptFolder();
    void openEmptiesTheEntryFields();
    void ruleSheetAsksWhenNotInForce_data();
    void ruleSheetAsksWhenNotInForce();
    void fileShortcutsWinOverAField_data();
    void fileShortcutsWinOverAField();
};

namespace {

// A line edit as X11's keys make it: it claims Ctrl+E (to the line's end) before any shortcut.
class ClaimsCtrlE : public QObject {
public:
    // Accepting a ShortcutOverride tells Qt that the focused widget wants the key for itself, so
    // the matching shortcut would normally not fire. Returning false lets the event go on to the
    // widget, so the filter only marks it and swallows nothing.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_E))
            event->accept();
        return false;
    }
};

} // namespace

// A month's adjustment: the script read back, one tier edited, generated again.
void ScriptFileFlowTest::openChangeOneTierAndGenerate()
{
    const QString script = QStringLiteral("阶梯.txt");
    // Stored under the name that generating writes to, so the script opened is also the one in
    // force that the later save is compared with.
    m_dir->write(script, testData("worked-example.gbk.txt"));
    m_dialogs->setNextFileName(m_dir->file(script));
    QTest::keyClick(f->edtGoodsIF, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(m_dialogs->questions.size(), 0);
    QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("足疗")});
    QCOMPARE(entries(f->lstGoodsListCal), QStringList{QStringLiteral("足疗")});
    QCOMPARE(entries(f->lstRules), (QStringList{QStringLiteral("(总钟>=10)and(总钟<20)\\总钟\\5"),
                                                QStringLiteral("(总钟>=20)\\总钟\\8")}));
    QCOMPARE(entries(f->lstCardSaleRule), QStringList{QStringLiteral("(售卡业绩>=1000)\\提成比例\\0.05")});
    // Reading a script sets the baseline for isModified; the edit below has to turn it true.
    QVERIFY(!f->isModified());

    f->lstRules->setFocus(Qt::OtherFocusReason);
    // Rows count from 0 here, so menu:1 is the second tier, which the button then calls 第2行.
    run(f->lstRules, QStringLiteral("menu:1 pick:编辑"));
    QCOMPARE(QApplication::focusWidget(), f->edtIFNum1);
    QCOMPARE(f->btnAddRule->text(), QStringLiteral("替换第2行"));
    click(f->edtRuleMoney);
    // Selecting all makes the typed 10 replace the amount; a plain click would leave the old 8 in
    // the field beside it.
    QTest::keyClick(f->edtRuleMoney, Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("10"));
    enter();
    // The tier is replaced in its place: still two lines, the first untouched, and the condition
    // of the second kept while its amount goes from 8 to 10.
    QCOMPARE(entries(f->lstRules), (QStringList{QStringLiteral("(总钟>=10)and(总钟<20)\\总钟\\5"),
                                                QStringLiteral("(总钟>=20)\\总钟\\10")}));
    QVERIFY(f->isModified());

    m_dialogs->setNextChoice(0);
    click(f->btnSave);
    QCOMPARE(m_dialogs->questions.size(), 1); // what changes against the script in force
    QVERIFY2(m_dialogs->questions[0].text.contains(
                 QStringLiteral("钟数阶梯第2档：每钟 8 元 → 每钟 10 元\n售卡阶梯：不变")),
             qPrintable(m_dialogs->questions[0].text));
    QCOMPARE(m_dialogs->messages.size(), 1);
    // Compares the whole file byte for byte, so a change anywhere outside the edited tier fails as
    // well.
    QCOMPARE(m_dir->read(script), testData("worked-example-second-tier-10.gbk.txt"));
}

void ScriptFileFlowTest::openScript_data()
{
    QTest::addColumn<QString>("before"); // operator steps before 打开阶梯…
    // The answer is the index of the button: 0 生成, 1 不生成, 2 取消; -1 stands for Escape.
    QTest::addColumn<int>("choice");     // answer to the question; -2: none expected
    QTest::addColumn<QString>("file");   // the file chosen: worked, foreign, or empty for Cancel
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("generated"); // 阶梯.txt written before opening

    // clang-format off
    QTest::newRow("unchanged: no question")   << "if:推拿 generate" << -2 << "worked"  << true  << true;
    // The rules were generated beforehand, so no question comes first; cancelling the file dialog
    // must leave them as they were.
    QTest::newRow("file dialog cancelled")    << "if:推拿 generate" << -2 << ""        << false << true;
    QTest::newRow("foreign script")           << "if:推拿 generate" << -2 << "foreign" << false << true;
    // 取消 and Escape must end alike: no file dialog, the rules kept and nothing generated.
    QTest::newRow("changed, 取消")            << "if:推拿"          << 2  << "worked"  << false << false;
    QTest::newRow("changed, Escape")          << "if:推拿"          << -1 << "worked"  << false << false;
    QTest::newRow("changed, 不生成")          << "if:推拿"          << 1  << "worked"  << true  << false;
    // 生成 writes the 推拿 rules to 阶梯.txt first and only then reads the chosen file over them.
    QTest::newRow("changed, 生成")            << "if:推拿"          << 0  << "worked"  << true  << true;
    // When generating is refused, opening stops there too: going on to the file dialog would lose
    // rules that were never written.
    QTest::newRow("changed, 生成 refused")    << "if:推拿 cal: rule:>=/10/5" << 0 << "worked" << false << false;
    // clang-format on
}

void ScriptFileFlowTest::openScript()
{
    QFETCH(QString, before);
    QFETCH(int, choice);
    QFETCH(QString, file);
    QFETCH(bool, loaded);
    QFETCH(bool, generated);
    m_dir->write(QStringLiteral("worked.txt"), testData("worked-example.gbk.txt"));
    m_dir->write(QStringLiteral("foreign.txt"), "Program Other;\r\nbegin\r\nEnd.\r\n");
    steps(before);
    // Taken after the steps, so a row that loads nothing is compared with all that the operator
    // had entered.
    const ScriptInputs earlier = f->scriptInputs();
    // Generating in the steps may already have shown messages, so the foreign script's box is
    // counted from here.
    const qsizetype shown = m_dialogs->messages.size();
    // An answer is queued just for the rows that expect a question; -2 fails this test and -1
    // passes it.
    if (choice >= -1)
        m_dialogs->setNextChoice(choice);
    m_dialogs->setNextFileName(file.isEmpty() ? QString() : m_dir->file(file + QStringLiteral(".txt")));

    f->actOpen->trigger();
    QCOMPARE(m_dialogs->questions.size(), choice >= -1 ? 1 : 0);
    if (choice >= -1) {
        QCOMPARE(m_dialogs->questions[0].buttons, (QStringList{"生成", "不生成", "取消"}));
        QVERIFY(m_dialogs->questions[0].text.contains(QStringLiteral("打开前")));
    }
    // The file dialog comes up if there was no question (-2), after 不生成, or after a 生成 that
    // succeeded. For example, choice 0 with generated false is the refused row and expects no
    // request, as do 2 and -1.
    const bool asked = choice == 1 || (choice == 0 && generated) || choice < -1;
    QCOMPARE(m_dialogs->fileRequests.size(), asked ? 1 : 0);
    // An empty read counts as no script written.
    QCOMPARE(!m_dir->read(QStringLiteral("阶梯.txt")).isEmpty(), generated);
    if (loaded) {
        QCOMPARE(entries(f->lstRules).size(), 2);
        QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("足疗")});
        QVERIFY(!f->isModified());
    } else {
        QCOMPARE(f->scriptInputs(), earlier);
    }
    if (file == "foreign") {
        QCOMPARE(m_dialogs->messages.size(), shown + 1);
        const auto& box = m_dialogs->messages.last();
        QVERIFY2(box.text.startsWith(QStringLiteral("这不是阶梯生成器写出的脚本")), qPrintable(box.text));
        QCOMPARE(box.detail, QDir::toNativeSeparators(m_dir->file(QStringLiteral("foreign.txt"))));
        QCOMPARE(box.flags & platform::MB_ICONMASK, platform::MB_ICONERROR);
        // A refused file must not disturb the baseline either: the rules generated in the steps
        // still count as unchanged.
        QVERIFY(!f->isModified());
    }
}

// The staff-room sheet of the rules read back: saved where the operator chose, the tiers in words and in
// order; nothing written when the save dialog is cancelled.
void ScriptFileFlowTest::ruleSheetExported()
{
    m_dir->write(QStringLiteral("阶梯.txt"), testData("worked-example.gbk.txt"));
    m_dialogs->setNextFileName(m_dir->file(QStringLiteral("阶梯.txt")));
    QTest::keyClick(f->edtGoodsIF, Qt::Key_O, Qt::ControlModifier);

    m_dialogs->setNextFileName(QString()); // cancelled
    QTest::keyClick(f->lstRules, Qt::Key_E, Qt::ControlModifier);
    // The folder listing shows that cancelling leaves no PDF behind, not even an empty one.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("阶梯.txt")});
    const auto& asked = m_dialogs->fileRequests.last();
    QVERIFY(asked.save);
    // The name proposed is a fixed one in the folder of the script.
    QCOMPARE(asked.startPath, QDir::toNativeSeparators(m_dir->file(QStringLiteral("提成规则说明.pdf"))));

    m_dialogs->setNextFileName(m_dir->file(QStringLiteral("规则"))); // the suffix left out
    QTest::keyClick(f->lstRules, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(m_dialogs->questions.size(), 0); // the rules read are in force
    QCOMPARE(m_dialogs->messages.size(), 1);  // where it went, as 导出结果… says
    QCOMPARE(m_dialogs->messages[0].text,
             QStringLiteral("已导出 ") + QDir::toNativeSeparators(m_dir->file(QStringLiteral("规则.pdf"))));
    QCOMPARE(m_dialogs->messages[0].flags & platform::MB_ICONMASK, platform::MB_ICONINFORMATION);
    // A PDF begins with this marker, so a file that is empty or of another kind fails here.
    QVERIFY(m_dir->read(QStringLiteral("规则.pdf")).startsWith("%PDF-"));
#ifndef Q_OS_WIN // poppler reads the sheet back on Linux; a Windows build has no such tool
    QProcess pdftotext;
    // With -layout the text keeps the arrangement of the page, which the order check below relies
    // on; the final "-" sends it to standard output.
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                     m_dir->file(QStringLiteral("规则.pdf")), QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    qsizetype at = 0;
    for (const char* sentence : {"提成规则说明", "足疗", "总钟 10 钟及以上、不足 20 钟：每钟 5 元",
                                 "总钟 20 钟及以上：每钟 8 元", "售卡业绩 1000 元及以上：按 5% 提成"}) {
        // Each search starts where the previous sentence was found, so a sentence that stands only
        // earlier in the text gives -1 and fails. Searching from 0 would check presence but not
        // order.
        const qsizetype next = text.indexOf(QString::fromUtf8(sentence), at);
        QVERIFY2(next >= 0,
                 qPrintable(QString::fromUtf8(sentence) + QStringLiteral(" not in order in:\n") + text));
        at = next;
    }
#endif
}

// With the deployment's script folder set (the installed package's /var/lib/quandel), 导出PDF… starts there
// and not beside the executable.
void ScriptFileFlowTest::ruleSheetStartsInTheScriptFolder()
{
    platform::DeploymentSettings settings = platform::DeploymentSettings::defaults();
    settings.scriptFolder = m_dir->file(QStringLiteral("scripts"));
    QVERIFY(QDir().mkpath(settings.scriptFolder));
    // The settings go in through the constructor, so a new window is needed; assigning it destroys
    // the previous one.
    f = std::make_unique<TQuandelForm>(settings);
    f->show();
    QApplication::setActiveWindow(f.get());
    // Shortcuts reach only the active window, so the new one must be active before Ctrl+E is sent.
    QVERIFY(QTest::qWaitForWindowActive(f.get()));

    m_dialogs->setNextFileName(QString()); // cancelled
    QTest::keyClick(f->lstRules, Qt::Key_E, Qt::ControlModifier);
    // last() must not be called on an empty list, so this check comes first.
    QVERIFY(!m_dialogs->fileRequests.isEmpty());
    const auto& asked = m_dialogs->fileRequests.last();
    QVERIFY(asked.save);
    QCOMPARE(asked.startPath,
             QDir::toNativeSeparators(m_dir->file(QStringLiteral("scripts/提成规则说明.pdf"))));
}

// After 打开阶梯… the entry fields are empty: a stray 加入规则 (or Enter in the amount) adds nothing.
void ScriptFileFlowTest::openEmptiesTheEntryFields()
{
    m_dialogs->setNextChoice(0); // 生成, whatever the checks warn of
    // Fills the fields on both pages, both bounds of the count tier included, so there is
    // something for opening to clear.
    steps(QStringLiteral("if:足疗 cal:足疗 rule:>=/10/</20/5 card:>=/1000/0.05 generate"));
    QVERIFY(!f->isModified());
    const qsizetype shown = m_dialogs->messages.size();
    m_dir->write(QStringLiteral("worked.txt"), testData("worked-example.gbk.txt"));
    m_dialogs->setNextFileName(m_dir->file(QStringLiteral("worked.txt")));
    f->actOpen->trigger();
    QCOMPARE(entries(f->lstRules).size(), 2);
    for (QWidget* w : QList<QWidget*>{f->cbbSymbol1, f->edtIFNum1, f->cbbSymbol2, f->edtIFNum2,
                                      f->edtRuleMoney, f->edtGoodsIF, f->edtGoodsCal, f->cbbCardSymbol1,
                                      f->edtCardSale1, f->cbbCardSymbol2, f->edtCardSale2, f->edtRebate})
        QVERIFY2(shownText(w).isEmpty(), qPrintable(w->objectName()));
    QCOMPARE(f->cbbType->currentText(), QStringLiteral("总钟")); // the types are the script's own

    showPage(0);
    // Three ways to add by accident: the button on the count page, Enter in its amount, and the
    // button on the card-sale page.
    click(f->btnAddRule);
    click(f->edtRuleMoney);
    enter();
    showPage(1);
    click(f->btnAddCardSaleRule);
    QCOMPARE(entries(f->lstRules).size(), 2);
    QCOMPARE(entries(f->lstCardSaleRule).size(), 1);
    QVERIFY(!f->isModified());
    // The stray presses must also pass without a message, not merely add nothing.
    QCOMPARE(m_dialogs->messages.size(), shown);
}

void ScriptFileFlowTest::ruleSheetAsksWhenNotInForce_data()
{
    QTest::addColumn<QString>("steps"); // before 导出PDF…
    QTest::addColumn<int>("answer");    // to the question; -2: none expected
    QTest::addColumn<bool>("exported");
    QTest::addColumn<bool>("generated");

    // clang-format off
    QTest::newRow("in force: no question") << "if:足疗 cal:足疗 rule:>=/10/5 generate" << -2 << true  << true;
    QTest::newRow("changed, 生成")         << "if:足疗 cal:足疗 rule:>=/10/5"          << 0  << true  << true;
    // 不生成 still exports: the sheet is written although 阶梯.txt is not.
    QTest::newRow("changed, 不生成")       << "if:足疗 cal:足疗 rule:>=/10/5"          << 1  << true  << false;
    QTest::newRow("changed, 取消")         << "if:足疗 cal:足疗 rule:>=/10/5"          << 2  << false << false;
    // clang-format on
}

// The sheet for the staff room carries nothing meant for the operator: that the rules aren't in force yet is
// a question before exporting, and the sheet never says it.
void ScriptFileFlowTest::ruleSheetAsksWhenNotInForce()
{
    QFETCH(QString, steps);
    QFETCH(int, answer);
    QFETCH(bool, exported);
    QFETCH(bool, generated);
    this->steps(steps);
    // Counted after the steps, whose own generating may show messages, so the check below needs a
    // new one from the export.
    const qsizetype before = m_dialogs->messages.size();
    if (answer >= -1)
        m_dialogs->setNextChoice(answer);
    // Queued even for the 取消 row: a file dialog opened there by mistake would get a valid name and
    // leave a PDF, which the exported check would catch.
    m_dialogs->setNextFileName(m_dir->file(QStringLiteral("规则.pdf")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(m_dialogs->questions.size(), answer >= -1 ? 1 : 0);
    if (answer >= -1) {
        const auto& q = m_dialogs->questions[0];
        QVERIFY2(q.text.contains(QStringLiteral("还没有生效")), qPrintable(q.text));
        QCOMPARE(q.buttons, (QStringList{"生成", "不生成", "取消"}));
    }
    QCOMPARE(!m_dir->read(QStringLiteral("阶梯.txt")).isEmpty(), generated);
    QCOMPARE(m_dir->read(QStringLiteral("规则.pdf")).startsWith("%PDF-"), exported);
    // After 取消 there is no sheet to read back.
    if (!exported)
        return;
    QCOMPARE(m_dialogs->messages.last().text,
             QStringLiteral("已导出 ") + QDir::toNativeSeparators(m_dir->file(QStringLiteral("规则.pdf"))));
    QVERIFY(m_dialogs->messages.size() > before);
#ifndef Q_OS_WIN
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-enc"), QStringLiteral("UTF-8"), m_dir->file(QStringLiteral("规则.pdf")),
                     QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("每钟 5 元")), qPrintable(text));
    // The words of the question must not find their way into the sheet, even after 不生成, when they
    // are true.
    QVERIFY2(!text.contains(QStringLiteral("还没有生效")), qPrintable(text));
#endif
}

void ScriptFileFlowTest::fileShortcutsWinOverAField_data()
{
    QTest::addColumn<QString>("field");
    // The values are object names, which the test looks up with findChild.
    QTest::newRow("the amount") << "edtRuleMoney";
    QTest::newRow("a category") << "edtGoodsIF";
    QTest::newRow("an operator") << "cbbSymbol1";
}

// Ctrl+E exports from any field, though a line edit with X11's keys would take it for the line's end.
void ScriptFileFlowTest::fileShortcutsWinOverAField()
{
    QFETCH(QString, field);
    QWidget* w = f->findChild<QWidget*>(field);
    QVERIFY(w);
    click(w);
    QWidget* target = QApplication::focusWidget();
    // Clicking a combo box may put the focus on the box or on the line edit inside it; textFieldOf
    // brings both to the same field, so one check serves all rows.
    QCOMPARE(Controls::textFieldOf(target), Controls::textFieldOf(w));
    ClaimsCtrlE claims;
    // The filter goes on the widget that has the focus, because that is where the key is sent.
    target->installEventFilter(&claims);
    m_dialogs->setNextFileName(QString()); // cancelled
    QTest::keyClick(target, Qt::Key_E, Qt::ControlModifier);
    // Exactly one request shows that the shortcut fired despite the claim, and that it did not
    // fire twice.
    QCOMPARE(m_dialogs->fileRequests.size(), 1);
    QVERIFY(m_dialogs->fileRequests[0].save);
    target->removeEventFilter(&claims);
}

QUANDEL_WINDOW_TEST_MAIN(ScriptFileFlowTest)

#include "ScriptFileFlowTest.moc"
