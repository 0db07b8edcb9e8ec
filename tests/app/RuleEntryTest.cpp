#include "tests/app/WindowTest.h"

// What 加入规则 and 添加 make of what was typed on both rule pages: mended, added, or refused with a word.
class RuleEntryTest : public WindowTest {
    Q_OBJECT
private slots:
    void mendsOnAdd_data();
    void mendsOnAdd();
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
    QTest::newRow("rate 5% refused")      << "card:>=/1000/5%"   << "lstCardSaleRule" << QStringList{} << "提成比例“5%”不是数";
    QTest::newRow("rate 0,05 refused")    << "card:>=/1000/0,05" << "lstCardSaleRule" << QStringList{} << "提成比例“0,05”不是数";
    QTest::newRow("operator 》 refused")  << "rule:》/10/5"      << "lstRules"        << QStringList{} << "第一个运算符“》”";
    QTest::newRow("category beyond GBK")  << "cal:🌸SPA"         << "lstGoodsListCal" << QStringList{} << "代码页936写不下的字符“🌸”";
    QTest::newRow("second operator alone")   << "rule:>=/10/<//5"         << "lstRules"        << QStringList{} << "判断规则的第二个运算符是“<”，第二个数却没有填";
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

QUANDEL_WINDOW_TEST_MAIN(RuleEntryTest)

#include "RuleEntryTest.moc"
