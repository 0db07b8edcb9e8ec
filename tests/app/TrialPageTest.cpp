/*
 * Types figures on the trial page and checks the pay, the tiers named, the arithmetic and the
 * problems shown for the rules entered before. Each test enters its rules through the fixture's
 * steps, goes to page 2 and then waits with the QTRY macros, since the page may catch up with an
 * edit only later. The problem list is also used as a way back: a row leads to the entry it is
 * about, and its menu can change that entry. Those tests depend on the page, focus and selection
 * that the previous action left behind.
 */
#include "tests/app/WindowTest.h"

// The page 试算: figures typed, what the script pays, the problems and their mends.
class TrialPageTest : public WindowTest {
    Q_OBJECT
private slots:
    void trialPage_data();
    void trialPage();
    void trialProblemsLeadToTheEntry();
    void problemMenuMends_data();
    void problemMenuMends();
    void trialPageHasRoomForMore();
    void figuresTakeThousandsSeparators_data();
    void figuresTakeThousandsSeparators();
};

void TrialPageTest::trialPage_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("figures");
    QTest::addColumn<QString>("sumDeduct");
    QTest::addColumn<QString>("deductNamedClock");
    QTest::addColumn<QString>("tier"); // a part of the tiers named
    QTest::addColumn<QString>("arithmetic");

    // Below 10 clocks no tier holds, 10 to 19 pay 5 each, 20 and more pay 8 each; turnover from
    // 1000 upwards pays 0.05. The rows pick 25, 15 and 5 clocks to land in each case.
    const QString worked = "if:足疗 cal:足疗 rule:>=/10/</20/5 rule:>=/20/8 card:>=/1000/0.05";
    // clang-format off
    QTest::newRow("second tier") << worked << QStringList{"足疗|次数=25", "售卡|业绩=2000"} << "300" << "0"
        << "钟数阶梯（总钟 25）：第2行 总钟 20 钟及以上：每钟 8 元" << "25 钟 × 8 + 2000 元 × 0.05 = 300";
    QTest::newRow("first tier") << worked << QStringList{"足疗|次数=15", "售卡|业绩=2000"} << "175" << "0"
        << "第1行 总钟 10 钟及以上、不足 20 钟：每钟 5 元" << "15 钟 × 5 + 2000 元 × 0.05 = 175";
    QTest::newRow("no count tier") << worked << QStringList{"足疗|次数=5", "售卡|业绩=2000"} << "100" << "0"
        << "钟数阶梯（总钟 5）：没有符合的档" << "2000 元 × 0.05 = 100";
    // The same figures as the first row, but the card-sale part leaves the sum: 300 becomes 200
    // and 100 in the two results.
    QTest::newRow("card sale apart") << worked + " apart" << QStringList{"足疗|次数=25", "售卡|业绩=2000"} << "200" << "100"
        << "售卡阶梯（售卡业绩 2000）：第1行" << "25 钟 × 8 = 200；点钟提成 2000 元 × 0.05 = 100";
    // The tier is judged on 总钟 over both categories, 12 + 10 = 22, but paid on the 点钟 of 足疗 alone:
    // 7 × 3 = 21. The 7 isn't added to the 22.
    QTest::newRow("a field per type") << "if:足疗 if:推拿 typecal:点钟 cal:足疗 rule:>=/20/3"
        << QStringList{"足疗|次数=12", "推拿|次数=10", "足疗|点钟|次数=7"} << "21" << "0"
        << "钟数阶梯（总钟 22）：第1行" << "7 钟 × 3 = 21";
    // clang-format on
}

void TrialPageTest::trialPage()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, figures);
    QFETCH(QString, sumDeduct);
    QFETCH(QString, deductNamedClock);
    QFETCH(QString, tier);
    QFETCH(QString, arithmetic);
    this->steps(steps);
    typeFigures(figures);
    // Only this first comparison waits. The labels after it are read at once, so they have to be
    // filled in the same update.
    QTRY_COMPARE(f->lblSumDeduct->text(),
                 QStringLiteral("阶梯提成（这名员工按这些规则得的提成）：") + sumDeduct);
    QCOMPARE(f->lblDeductNamedClock->text(),
             QStringLiteral("阶梯点钟提成（单独统计时的售卡提成）：") + deductNamedClock);
    QVERIFY2(f->lblTiers->text().contains(tier), qPrintable(f->lblTiers->text()));
    QCOMPARE(f->lblArithmetic->text(), QStringLiteral("算式：") + arithmetic);
    QCOMPARE(f->lstProblems->count(), 0);
    QCOMPARE(f->lblProblems->text(), QStringLiteral("问题：没有发现问题"));
    // The statements that 生成阶梯 would write, and it writes them.
    const QString shown = f->mmoPreview->toPlainText();
    QVERIFY(shown.startsWith(QLatin1String(" Var")));
    click(f->btnSave);
    // The preview's plain text has bare line feeds, while the generated text may have CR LF, so
    // the line ends are evened out before searching.
    QVERIFY(QString(f->mmoJT()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).contains(shown));

    // Another figure typed: the result follows.
    retype(f->figureEdit(figures.last().section(u'=', 0, 0)), QStringLiteral("0"));
    QTRY_VERIFY(f->lblArithmetic->text() != QStringLiteral("算式：") + arithmetic);
}

// A problem clicked (or taken with Enter) on the trial page shows its entry on its page.
void TrialPageTest::trialProblemsLeadToTheEntry()
{
    // Two faults of different weight: "cal:" with nothing after it enters an empty calculation
    // category, an error, and the second rule can't be reached because 20 and more already satisfy
    // >=10, a warning.
    steps(QStringLiteral("if:足疗 typecal:点钟 cal: rule:>=/10/5 rule:>=/20/8"));
    showPage(2);
    QTRY_COMPARE(f->lstProblems->count(), 2);
    QVERIFY(f->lblArithmetic->text().startsWith(QStringLiteral("输入有错误")));
    // With an error present there is nothing to pay: no tier is named and the sum is a dash, not
    // 0.
    QVERIFY(f->lblTiers->text().isEmpty());
    QCOMPARE(f->lblSumDeduct->text(), QStringLiteral("阶梯提成（这名员工按这些规则得的提成）：—"));
    QVERIFY(f->lblProblems->text().contains(QStringLiteral("1 个错误，1 个警告")));

    // Finds a row by part of its text, so the test doesn't depend on how errors and warnings are
    // ordered; -1 means that there is none.
    const auto rowOf = [&](const QString& part) {
        for (int i = 0; i < f->lstProblems->count(); ++i)
            if (f->lstProblems->item(i)->text().contains(part))
                return i;
        return -1;
    };
    const int warning = rowOf(QStringLiteral("警告：钟数阶梯规则第2行"));
    const int error = rowOf(QStringLiteral("错误：计算参数的小类第1项"));
    QVERIFY(warning >= 0 && error >= 0);

    // The item's rectangle is in the viewport's coordinates, so the click has to go to the
    // viewport and not to the list.
    QTest::mouseClick(f->lstProblems->viewport(), Qt::LeftButton, {},
                      f->lstProblems->visualItemRect(f->lstProblems->item(warning)).center());
    QCOMPARE(f->pgcMian->currentWidget(), f->TabSheet1);
    QCOMPARE(QApplication::focusWidget(), f->lstRules);
    // 第2行 in the message counts from 1, the list from 0, hence item 1; in the same way 第1项 below
    // is item 0.
    QCOMPARE(f->lstRules->selectedItems().value(0), f->lstRules->item(1));

    showPage(2);
    f->lstProblems->setFocus(Qt::OtherFocusReason);
    // The row number found earlier is still good, since nothing has been edited in between.
    f->lstProblems->setCurrentRow(error);
    enter();
    QCOMPARE(f->pgcMian->currentWidget(), f->TabSheet1);
    QCOMPARE(QApplication::focusWidget(), f->lstGoodsListCal);
    QCOMPARE(f->lstGoodsListCal->selectedItems().value(0), f->lstGoodsListCal->item(0));

    // Mended, the error goes (an empty list of calculation categories is a warning of its own).
    QTest::keyClick(f->lstGoodsListCal, Qt::Key_Delete);
    showPage(2);
    QTRY_COMPARE(rowOf(QStringLiteral("错误：")), -1);
    QVERIFY(rowOf(QStringLiteral("警告：钟数阶梯规则第2行")) >= 0);
}

void TrialPageTest::problemMenuMends_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("problem"); // a part of the problem's row on the trial page
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("mended"); // empty: 改正 is offered but not enabled

    // clang-format off
    QTest::newRow("tiers meet at 20") << "if:足疗 cal:足疗 rule:>=/2/<=/20/5 rule:>=/20/8" << "在总钟为20时都成立"
        << "lstRules" << 0 << "(总钟>=2)and(总钟<20)\\总钟\\5";
    // The mend drops the upper limit, so 8000 and more earn 0.05 as well.
    QTest::newRow("turnover closed at 8000") << "card:>=/0/</8000/0.05" << "售卡业绩 8000 元及以上没有提成"
        << "lstCardSaleRule" << 0 << "(售卡业绩>=0)\\提成比例\\0.05";
    QTest::newRow("no edit mends it") << "if:足疗 cal:足疗 rule:>=/10/5 rule:>=/20/8" << "永远用不上"
        << "lstRules" << 1 << "";
    // clang-format on
}

// 改正 in a problem's context menu on the trial page applies the one edit that mends it; Ctrl+Z takes it back
// in one step.
void TrialPageTest::problemMenuMends()
{
    QFETCH(QString, steps);
    QFETCH(QString, problem);
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(QString, mended);
    this->steps(steps);
    auto* l = f->findChild<QListWidget*>(list);
    const QStringList before = entries(l);
    showPage(2);
    QTRY_COMPARE(f->lstProblems->count(), 1);
    QVERIFY2(f->lstProblems->item(0)->text().contains(problem), qPrintable(f->lstProblems->item(0)->text()));

    QMenu* menu = openProblemMenu(0);
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QAction* mend = menu->actions().first();
    QCOMPARE(mend->text(), QStringLiteral("改正"));
    QCOMPARE(mend->isEnabled(), !mended.isEmpty());
    if (mended.isEmpty()) {
        // An open popup would go on taking the mouse and the keys, so it is closed before the test
        // ends.
        menu->close();
        return;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(mend).center());
    // The menu has to disappear from the window's children, not just from the screen; menu and
    // mend must not be used from here on.
    QTRY_VERIFY(!f->findChild<QMenu*>(QStringLiteral("problemMenu")));
    // The expected list differs from the old one in a single row, so a mend that touched a
    // neighbour or changed the order would fail.
    QStringList after = before;
    after[row] = mended;
    QCOMPARE(entries(l), after);
    QTRY_COMPARE(f->lstProblems->count(), 0);
    QCOMPARE(f->pgcMian->currentWidget(), f->tsTrial);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(entries(l), before);
    // Undo also selects the entry it has restored, so the operator sees what changed.
    QCOMPARE(l->selectedItems().value(0), l->item(row));
    showPage(2);
    QTRY_COMPARE(f->lstProblems->count(), 1);
}

// The trial page keeps its parts where they were, and has a place for more below the figures and the
// result, above the problems, where 员工提成表… stands; the page makes room for what goes there.
void TrialPageTest::trialPageHasRoomForMore()
{
    showPage(2);
    QVBoxLayout* area = f->trialPage()->extraArea();
    QVERIFY(area);
    QCOMPARE(area->count(), 1);
    QCOMPARE(area->itemAt(0)->widget(), f->btnStaffTable);
    QCOMPARE(f->grpFigures->geometry(), QRect(18, 10, 300, 250));
    QCOMPARE(f->grpResult->geometry(), QRect(330, 10, 313, 250));
    QVERIFY(f->btnStaffTable->geometry().top() > f->grpResult->geometry().bottom());
    QVERIFY(f->lstProblems->geometry().top() > f->btnStaffTable->geometry().bottom());
    QCOMPARE(f->lstProblems->size(), QSize(625, 112));

    // Created without a parent; adding it to the page's layout below gives it one, and the page
    // then deletes it.
    auto* table = new QTableWidget(5, 4);
    table->setMinimumHeight(150);
    area->addWidget(table);
    // Layouts are applied when events are handled, so size and position are waited for.
    QTRY_VERIFY(table->isVisible() && table->height() >= 150);
    QTRY_VERIFY2(table->geometry().top() > f->grpResult->geometry().bottom(),
                 qPrintable(QStringLiteral("%1 %2").arg(table->y()).arg(f->height())));
    QVERIFY(table->geometry().bottom() < f->lblProblems->geometry().top());
    // The room comes from somewhere, and the preview must keep a usable height.
    QVERIFY(f->mmoPreview->height() > 50);
}

void TrialPageTest::figuresTakeThousandsSeparators_data()
{
    QTest::addColumn<QString>("turnover");
    QTest::addColumn<QString>("arithmetic"); // empty: refused

    // clang-format off
    QTest::newRow("12,000")       << "12,000"    << "：12000 元 × 0.05 = 600";
    // The expected text stops before the result, 60.025, so the row says nothing about how that is
    // rounded.
    QTest::newRow("1,200.50")     << "1,200.50"  << "：1200.5 元 × 0.05";
    // A comma is taken only as a thousands separator, so 1,2 is neither 12 nor 1.2.
    QTest::newRow("1,2 refused")  << "1,2"       << "";
    // clang-format on
}

// The trial figures take thousands separators, as the staff files do.
void TrialPageTest::figuresTakeThousandsSeparators()
{
    QFETCH(QString, turnover);
    QFETCH(QString, arithmetic);
    steps(QStringLiteral("card:>=/1000/0.05"));
    typeFigures({QStringLiteral("售卡|业绩=") + turnover});
    if (arithmetic.isEmpty()) {
        // A refused figure is quoted as typed in place of the arithmetic, which tells the operator
        // what to correct.
        QTRY_VERIFY2(f->lblArithmetic->text().contains(turnover), qPrintable(f->lblArithmetic->text()));
        QVERIFY(!f->lblArithmetic->text().startsWith(QStringLiteral("算式：")));
        return;
    }
    QTRY_VERIFY2(f->lblArithmetic->text().contains(arithmetic), qPrintable(f->lblArithmetic->text()));
    QVERIFY(!f->lblSumDeduct->text().contains(QStringLiteral("Var")));
    QVERIFY(!f->lblDeductNamedClock->text().contains(QStringLiteral("Var")));
}

QUANDEL_WINDOW_TEST_MAIN(TrialPageTest)

#include "TrialPageTest.moc"
