#include "app/Controls.h"
#include "tests/app/WindowTest.h"

#include <algorithm>
#include <QClipboard>
#include <QGuiApplication>

// What 加入规则 and 添加 make of what was typed on both rule pages: mended, added, or refused with a word.
class RuleEntryTest : public WindowTest {
    Q_OBJECT
private slots:
    void mendsOnAdd_data();
    void mendsOnAdd();
    void refusalLeadsToItsField_data();
    void refusalLeadsToItsField();
    void digitsFieldsSayWhy_data();
    void digitsFieldsSayWhy();
    void problemsShownWhereMade_data();
    void problemsShownWhereMade();
    void moreProblemsThanRoomAreCounted();
};

void RuleEntryTest::mendsOnAdd_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("refusal"); // a part of the box; empty: none

    // clang-format off
    QTest::newRow("rate .5")              << "card:>=/1000/.5"   << "lstCardSaleRule" << QStringList{"(售卡业绩>=1000)\\提成比例\\0.5"} << "";
    QTest::newRow("full-width rate")      << "card:>=/1000/０．０５　" << "lstCardSaleRule" << QStringList{"(售卡业绩>=1000)\\提成比例\\0.05"} << "";
    QTest::newRow("operator ≥")           << "card:≥/1000/0.05"  << "lstCardSaleRule" << QStringList{"(售卡业绩>=1000)\\提成比例\\0.05"} << "";
    QTest::newRow("operators => and =<")  << "rule:=>/10/=</20/5" << "lstRules"       << QStringList{"(总钟>=10)and(总钟<=20)\\总钟\\5"} << "";
    QTest::newRow("category with blanks") << "if:~足疗~"         << "lstGoodsList"    << QStringList{"足疗"} << "";
    QTest::newRow("rate 5%")              << "card:>=/1000/5%"   << "lstCardSaleRule" << QStringList{"(售卡业绩>=1000)\\提成比例\\0.05"} << "";
    QTest::newRow("rate 3 %")             << "card:>=/1000/3~%"  << "lstCardSaleRule" << QStringList{"(售卡业绩>=1000)\\提成比例\\0.03"} << "";
    QTest::newRow("rate ３％")            << "card:>=/1000/３％" << "lstCardSaleRule" << QStringList{"(售卡业绩>=1000)\\提成比例\\0.03"} << "";
    QTest::newRow("rate 3%% refused")     << "card:>=/1000/3%%"  << "lstCardSaleRule" << QStringList{} << "提成比例“3%%”不是数";
    QTest::newRow("rate 0,05 refused")    << "card:>=/1000/0,05" << "lstCardSaleRule" << QStringList{} << "提成比例“0,05”不是数";
    QTest::newRow("operator 》 refused")  << "rule:》/10/5"      << "lstRules"        << QStringList{} << "第一个运算符“》”";
    QTest::newRow("category beyond GBK")  << "cal:🌸SPA"         << "lstGoodsListCal" << QStringList{} << "代码页936写不下的字符“🌸”";
    QTest::newRow("second operator alone")   << "rule:>=/10/<//5"         << "lstRules"        << QStringList{"(总钟>=10)\\总钟\\5"} << "";
    QTest::newRow("card: second operator alone") << "card:>=/1000/<=//0.05" << "lstCardSaleRule" << QStringList{"(售卡业绩>=1000)\\提成比例\\0.05"} << "";
    QTest::newRow("second number alone")     << "card:>=/1000//8000/0.05" << "lstCardSaleRule" << QStringList{} << "业绩规则的第二个数“8000”没有运算符";
    // clang-format on
}

void RuleEntryTest::mendsOnAdd()
{
    QFETCH(QString, steps);
    QFETCH(QString, list);
    QFETCH(QStringList, entries);
    QFETCH(QString, refusal);
    this->steps(steps);
    QCOMPARE(this->entries(f->findChild<QListWidget*>(list)), entries);
    if (refusal.isEmpty()) {
        QCOMPARE(m_dialogs->messages.size(), 0);
        return;
    }
    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY2(m_dialogs->messages[0].text.contains(refusal), qPrintable(m_dialogs->messages[0].text));
    QCOMPARE(m_dialogs->messages[0].caption, QStringLiteral("Mavo软件提示"));
    QCOMPARE(m_dialogs->messages[0].flags & platform::MB_ICONMASK, platform::MB_ICONWARNING);
    if (list == "lstGoodsListCal") // the text waits in its edit, to be mended there
        QCOMPARE(f->edtGoodsCal->text(), QStringLiteral("🌸SPA"));
    if (refusal.contains(QStringLiteral("第二个"))) { // what was typed waits in its field
        QCOMPARE(f->cbbSymbol2->currentText(), list == "lstRules" ? QStringLiteral("<") : QString());
        QCOMPARE(f->edtCardSale2->text(), list == "lstRules" ? QString() : QStringLiteral("8000"));
    }
}

void RuleEntryTest::refusalLeadsToItsField_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("byEnter"); // 加入规则 by Enter in the value field, else by a click
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("selected");

    // clang-format off
    QTest::newRow("second number alone, click")   << "rule:>=/10//20/5"        << false << "cbbSymbol2"     << "";
    QTest::newRow("second number alone, Enter")   << "rule:>=/10//20/5"        << true  << "cbbSymbol2"     << "";
    QTest::newRow("card: second number, Enter")   << "card:>=/1000//8000/0.05" << true  << "cbbCardSymbol2" << "";
    QTest::newRow("operator 》")                  << "rule:》/10/5"            << true  << "cbbSymbol1"     << "》";
    QTest::newRow("rate 0,05")                    << "card:>=/1000/0,05"       << true  << "edtRebate"      << "0,05";
    QTest::newRow("judging type")                 << "type:全部 rule:>=/10/5"  << true  << "cbbType"        << "全部";
    QTest::newRow("category beyond GBK")          << "cal:🌸SPA"               << false << "edtGoodsCal"    << "🌸SPA";
    // clang-format on
}

// Where a box refuses an entry, the focus goes to the field that its message names, its text selected.
void RuleEntryTest::refusalLeadsToItsField()
{
    QFETCH(QString, steps);
    QFETCH(bool, byEnter);
    QFETCH(QString, field);
    QFETCH(QString, selected);
    const bool card = steps.contains(QLatin1String("card:"));
    if (byEnter) {
        // The same fields, with 加入规则 left to Enter in the value field.
        QPushButton* add = card ? f->btnAddCardSaleRule : f->btnAddRule;
        add->setEnabled(false);
        this->steps(steps);
        add->setEnabled(true);
        QCOMPARE(m_dialogs->messages.size(), 0);
        click(card ? f->edtRebate : f->edtRuleMoney);
        enter();
    } else {
        this->steps(steps);
    }
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE((card ? f->lstCardSaleRule : f->lstRules)->count(), 0);
    QWidget* expected = f->findChild<QWidget*>(field);
    QCOMPARE(QApplication::focusWidget(), expected);
    QCOMPARE(Controls::textFieldOf(expected)->selectedText(), selected);
}

void RuleEntryTest::digitsFieldsSayWhy_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed"); // "paste:TEXT" pastes TEXT with Ctrl+V
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("noted");

    // clang-format off
    QTest::newRow("2万")               << "edtIFNum1"    << ""   << "2万"          << "2"     << true;
    QTest::newRow("-6")                << "edtIFNum2"    << ""   << "-6"           << "6"     << true;
    QTest::newRow("3%")                << "edtRuleMoney" << ""   << "3%"           << "3"     << true;
    QTest::newRow("digits: no note")   << "edtCardSale1" << ""   << "1000"         << "1000"  << false;
    QTest::newRow("paste 2万, whole")  << "edtCardSale2" << "5"  << "paste:2万"    << "5"     << true;
    QTest::newRow("paste 1,000")       << "edtIFNum1"    << ""   << "paste:1,000"  << ""      << true;
    QTest::newRow("paste digits")      << "edtRuleMoney" << ""   << "paste:10000"  << "10000" << false;
    // clang-format on
}

// A key or a paste that a digits-only field refuses shows a short note at the field saying why; a paste is
// refused whole, not cut down.
void RuleEntryTest::digitsFieldsSayWhy()
{
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(bool, noted);
    auto* e = f->findChild<QLineEdit*>(field);
    QVERIFY(e);
    showPage(e->window() == f.get() && f->ts1->isAncestorOf(e) ? 1 : 0);
    click(e);
    type(before);
    if (typed.startsWith(QLatin1String("paste:"))) {
        QGuiApplication::clipboard()->setText(typed.section(u':', 1));
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    } else {
        type(typed);
    }
    QCOMPARE(e->text(), text);
    auto* note = f->findChild<QLabel*>(QStringLiteral("entryNote"));
    QCOMPARE(note && note->isVisible(), noted);
    if (noted) {
        QCOMPARE(note->text(), QStringLiteral("只能填整数，例如 15；1万请填 10000"));
        const QPoint at = note->mapTo(f.get(), QPoint(0, 0));
        const QPoint fieldAt = e->mapTo(f.get(), QPoint(0, 0));
        // Right below (or above) the field, over it.
        QVERIFY(at.x() <= fieldAt.x() + e->width() && at.x() + note->width() >= fieldAt.x());
        QVERIFY(qAbs(at.y() - fieldAt.y()) < 40);
    }
    QVERIFY(m_dialogs->messages.isEmpty());
}

void RuleEntryTest::problemsShownWhereMade_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("list");    // the list marked
    QTest::addColumn<int>("row");         // its row marked; -1: none
    QTest::addColumn<QString>("problem"); // a part of the message beside the list; empty: none
    QTest::addColumn<QString>("mend");    // list steps that take the problem away

    const QString both = "if:足疗 cal:足疗 ";
    // clang-format off
    QTest::newRow("unreachable tier")    << both + "rule:>=/10/5 rule:>=/20/8" << "lstRules" << 1 << "永远用不上" << "click:1 C-Up";
    QTest::newRow("impossible range")    << both + "rule:>=/20/</10/5"         << "lstRules" << 0 << "钟数阶梯规则第1行" << "click:0 Del";
    QTest::newRow("duplicate category")  << "if:足疗 if:足疗 cal:足疗 rule:>=/10/5" << "lstGoodsList" << 1 << "足疗" << "click:1 Del";
    QTest::newRow("rate of 3")           << "card:>=/1000/3"                  << "lstCardSaleRule" << 0 << "大于1" << "click:0 Del";
    QTest::newRow("no problem")          << both + "rule:>=/10/5"             << "lstRules" << -1 << "" << "";
    // clang-format on
}

// The rule pages show their lists' problems as a line is added, in the words of 试算 and of the generation
// box, the line concerned marked; and they follow an edit, a delete and a move.
void RuleEntryTest::problemsShownWhereMade()
{
    QFETCH(QString, steps);
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(QString, problem);
    QFETCH(QString, mend);
    this->steps(steps);
    auto* l = f->findChild<QListWidget*>(list);
    const bool card = l == f->lstCardSaleRule;
    QLabel* shown = card ? f->lblCardRuleProblems : f->lblRuleProblems;
    QCOMPARE(f->pgcMian->currentIndex(), card ? 1 : 0); // without switching pages
    if (problem.isEmpty()) {
        QTest::qWait(20);
        QVERIFY2(shown->text().isEmpty(), qPrintable(shown->text()));
    } else {
        QTRY_VERIFY2(shown->text().contains(problem), qPrintable(shown->text()));
        QVERIFY(shown->isVisible());
    }
    for (int i = 0; i < l->count(); ++i)
        QCOMPARE(l->item(i)->toolTip().isEmpty(), i != row);
    if (row < 0)
        return;
    // The same words as 试算 lists them.
    const QString marked = l->item(row)->toolTip();
    showPage(2);
    QStringList trial;
    for (int i = 0; i < f->lstProblems->count(); ++i)
        trial << f->lstProblems->item(i)->text();
    QVERIFY2(trial.contains(marked), qPrintable(marked + QStringLiteral(" not in ") + trial.join(u'\n')));
    // Beside the list, whole or up to its explanation.
    QVERIFY2(std::ranges::any_of(shown->text().split(u'\n'),
                                 [&](const QString& l) { return !l.isEmpty() && marked.startsWith(l); }),
             qPrintable(shown->text()));

    // The line moved or deleted, the problem goes, on its own page.
    showPage(card ? 1 : 0);
    l->setFocus(Qt::OtherFocusReason);
    run(l, mend);
    QTRY_VERIFY2(shown->text().isEmpty(), qPrintable(shown->text()));
    for (int i = 0; i < l->count(); ++i)
        QVERIFY(l->item(i)->toolTip().isEmpty());
}

// Beside the rule list there is room for a few lines: what doesn't fit whole is shown up to its explanation,
// else counted; the tooltip holds them all.
void RuleEntryTest::moreProblemsThanRoomAreCounted()
{
    steps(QStringLiteral("if:足疗 cal:足疗 rule:>=/10/5 rule:>=/20/8 rule:>=/30/9 rule:>=/40/9"));
    QLabel* shown = f->lblRuleProblems;
    QTRY_COMPARE(shown->toolTip().split(u'\n').size(), 3);
    const QStringList all = shown->toolTip().split(u'\n');
    QVERIFY(shown->heightForWidth(shown->width()) <= shown->height());
    const QStringList lines = shown->text().split(u'\n');
    QVERIFY2(all[0].startsWith(lines[0]) && lines[0].contains(QStringLiteral("第2行")),
             qPrintable(shown->text()));
    QVERIFY2(lines.size() == 3 ||
                 lines.last() == QStringLiteral("共 3 个问题：指向标了颜色的行可看说明，“试算”页列出全部。"),
             qPrintable(shown->text()));
    for (int row = 1; row < 4; ++row)
        QCOMPARE(f->lstRules->item(row)->toolTip(), all[row - 1]);
}

QUANDEL_WINDOW_TEST_MAIN(RuleEntryTest)

#include "RuleEntryTest.moc"
