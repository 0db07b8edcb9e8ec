#include "rules/EntryMends.h"

#include <QTest>

// What adding puts into a list: texts mended where their meaning is certain, refused where it is not.
class EntryMendsTest : public QObject {
    Q_OBJECT
private slots:
    void mends_data();
    void mends();
    void refusalNamesItsField_data();
    void refusalNamesItsField();
    void percentAsFraction_data();
    void percentAsFraction();
};

void EntryMendsTest::mends_data()
{
    QTest::addColumn<QString>("kind");       // count: type s1 n1 s2 n2 typeCal money; card: s1 n1 s2 n2 rate;
    QTest::addColumn<QStringList>("fields"); // category: the name, then the code page
    QTest::addColumn<QString>("entry");      // "-": nothing added
    QTest::addColumn<QString>("refusal");    // a part of the refusal; empty: none

    // clang-format off
    QTest::newRow("count line as typed") << "count" << QStringList{"总钟", ">=", "10", "", "", "总钟", "5"}
        << "(总钟>=10)\\总钟\\5" << "";
    QTest::newRow("two bounds") << "count" << QStringList{"点钟", ">=", "10", "<", "20", "总钟", "5"}
        << "(点钟>=10)and(点钟<20)\\总钟\\5" << "";
    // An operator without its number is a one-bound line: the open top after a closed tier, entered by
    // emptying the second number. A number without its operator is refused: it would be lost without a word.
    QTest::newRow("second operator without its number") << "count" << QStringList{"总钟", ">", "10", "<", "", "总钟", "5"}
        << "(总钟>10)\\总钟\\5" << "";
    QTest::newRow("second number without its operator") << "count" << QStringList{"总钟", ">", "10", "", "20", "总钟", "5"}
        << "-" << "判断规则的第二个数“20”没有运算符";
    QTest::newRow("card: second operator without its number") << "card" << QStringList{">=", "1000", "<=", "", "0.05"}
        << "(售卡业绩>=1000)\\提成比例\\0.05" << "";
    QTest::newRow("card: second number without its operator") << "card" << QStringList{">=", "1000", "", "8000", "0.05"}
        << "-" << "业绩规则的第二个数“8000”没有运算符";
    QTest::newRow("half a second bound, no amount: nothing, no box") << "count" << QStringList{"总钟", ">", "10", "<", "", "总钟", ""}
        << "-" << "";
    QTest::newRow("full-width digits and operators") << "count" << QStringList{"总钟", "＞＝", "１０", "＜", "２０", "总钟", "５"}
        << "(总钟>=10)and(总钟<20)\\总钟\\5" << "";
    QTest::newRow("≥ and ≤") << "count" << QStringList{"总钟", "≥", "10", "≤", "20", "总钟", "5"}
        << "(总钟>=10)and(总钟<=20)\\总钟\\5" << "";
    QTest::newRow("=> and =<") << "count" << QStringList{"总钟", "=>", "10", "=<", "20", "总钟", "5"}
        << "(总钟>=10)and(总钟<=20)\\总钟\\5" << "";
    QTest::newRow("blanks around") << "count" << QStringList{"总钟", " > ", "10 ", "", "", "总钟", "\u30005"}
        << "(总钟>10)\\总钟\\5" << "";
    QTest::newRow("no amount: nothing, no box") << "count" << QStringList{"总钟", ">=", "10", "", "", "总钟", ""}
        << "-" << "";
    QTest::newRow("no operator: nothing, no box") << "count" << QStringList{"总钟", "", "10", "", "", "总钟", "5"}
        << "-" << "";
    QTest::newRow("operator that is none") << "count" << QStringList{"总钟", "》", "10", "", "", "总钟", "5"}
        << "-" << "判断规则的第一个运算符“》”不是 > >= < <= = 之一";
    QTest::newRow("second operator that is none") << "count" << QStringList{"总钟", ">", "10", "=<=", "20", "总钟", "5"}
        << "-" << "判断规则的第二个运算符“=<=”";
    QTest::newRow("blank amount") << "count" << QStringList{"总钟", ">", "10", "", "", "总钟", "  "}
        << "-" << "增加的金额“  ”不是数";
    QTest::newRow("bound beyond Currency") << "count" << QStringList{"总钟", ">", "922337203685478", "", "", "总钟", "5"}
        << "-" << "判断规则的第一个数“922337203685478”太大";
    QTest::newRow("judging type that names none") << "count" << QStringList{"全部", ">", "10", "", "", "总钟", "5"}
        << "-" << "判断参数的钟类“全部”不是“总钟”“点钟”“加钟”之一";
    QTest::newRow("calculation type with a blank") << "count" << QStringList{"总钟", ">", "10", "", "", "总钟 ", "5"}
        << "-" << "计算参数的钟类“总钟 ”";
    QTest::newRow("the first refusal is named") << "count" << QStringList{"总钟", "》", "1x", "", "", "总钟", "5%"}
        << "-" << "“》”";

    QTest::newRow("card line") << "card" << QStringList{">=", "1000", "<", "2000", "0.05"}
        << "(售卡业绩>=1000)and(售卡业绩<2000)\\提成比例\\0.05" << "";
    QTest::newRow("rate .5") << "card" << QStringList{">=", "1000", "", "", ".5"}
        << "(售卡业绩>=1000)\\提成比例\\0.5" << "";
    QTest::newRow("rate 5.") << "card" << QStringList{">=", "1000", "", "", "5."}
        << "(售卡业绩>=1000)\\提成比例\\5" << "";
    QTest::newRow("full-width rate with ideographic space") << "card" << QStringList{">=", "1000", "", "", "０．０５\u3000"}
        << "(售卡业绩>=1000)\\提成比例\\0.05" << "";
    QTest::newRow("rate 5%") << "card" << QStringList{">=", "1000", "", "", "5%"}
        << "(售卡业绩>=1000)\\提成比例\\0.05" << "";
    QTest::newRow("rate 3 ％, full width") << "card" << QStringList{">=", "1000", "", "", "３ ％"}
        << "(售卡业绩>=1000)\\提成比例\\0.03" << "";
    QTest::newRow("rate %5") << "card" << QStringList{">=", "1000", "", "", "%5"}
        << "-" << "提成比例“%5”不是数";
    QTest::newRow("percent in the amount") << "count" << QStringList{"总钟", ">", "10", "", "", "总钟", "5%"}
        << "-" << "增加的金额“5%”不是数";
    QTest::newRow("rate 0,05") << "card" << QStringList{">=", "1000", "", "", "0,05"}
        << "-" << "提成比例“0,05”不是数";
    QTest::newRow("rate above 1 is added, the checks warn") << "card" << QStringList{">=", "1000", "", "", "10"}
        << "(售卡业绩>=1000)\\提成比例\\10" << "";

    QTest::newRow("category") << "category" << QStringList{"足疗", "936"} << "足疗" << "";
    QTest::newRow("category trimmed") << "category" << QStringList{" 足疗\u3000", "936"} << "足疗" << "";
    QTest::newRow("empty category is added as before") << "category" << QStringList{"", "936"} << "" << "";
    QTest::newRow("blank category is empty") << "category" << QStringList{"  ", "936"} << "" << "";
    QTest::newRow("category beyond GBK") << "category" << QStringList{"🌸SPA", "936"}
        << "-" << "代码页936写不下的字符“🌸”";
    QTest::newRow("category in UTF-8") << "category" << QStringList{"🌸SPA", "65001"} << "🌸SPA" << "";
    QTest::newRow("control character") << "category" << QStringList{"足\u0001疗", "936"} << "-" << "控制字符";
    // clang-format on
}

void EntryMendsTest::mends()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, fields);
    QFETCH(QString, entry);
    QFETCH(QString, refusal);
    EntryMends::Outcome o;
    if (kind == "count")
        o = EntryMends::countLine(
            {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]});
    else if (kind == "card")
        o = EntryMends::cardLine({fields[0], fields[1], fields[2], fields[3], fields[4]});
    else
        o = EntryMends::category(fields[0], fields[1].toInt());
    QCOMPARE(o.entry.value_or(QStringLiteral("-")), entry);
    if (refusal.isEmpty()) {
        QVERIFY2(o.refusal.isEmpty(), qPrintable(o.refusal));
    } else {
        QVERIFY2(o.refusal.contains(refusal), qPrintable(o.refusal));
        QVERIFY2(o.refusal.endsWith(QStringLiteral("没有加入。")), qPrintable(o.refusal));
    }
}

void EntryMendsTest::refusalNamesItsField_data()
{
    QTest::addColumn<QStringList>("fields"); // count: type s1 n1 s2 n2 typeCal money
    QTest::addColumn<int>("field");          // EntryMends::Field

    using F = EntryMends::Field;
    // clang-format off
    QTest::newRow("judging type")       << QStringList{"全部", ">", "10", "", "", "总钟", "5"}   << int(F::Type);
    QTest::newRow("calculation type")   << QStringList{"总钟", ">", "10", "", "", "全部", "5"}   << int(F::TypeCal);
    QTest::newRow("first operator")     << QStringList{"总钟", "》", "10", "", "", "总钟", "5"}  << int(F::Symbol1);
    QTest::newRow("second number alone") << QStringList{"总钟", ">", "10", "", "20", "总钟", "5"} << int(F::Symbol2);
    QTest::newRow("second operator")    << QStringList{"总钟", ">", "10", "=<=", "20", "总钟", "5"} << int(F::Symbol2);
    QTest::newRow("second number")      << QStringList{"总钟", ">", "10", "<", "922337203685478", "总钟", "5"} << int(F::Number2);
    QTest::newRow("amount")             << QStringList{"总钟", ">", "10", "", "", "总钟", "  "}  << int(F::Value);
    QTest::newRow("added: none")        << QStringList{"总钟", ">", "10", "", "", "总钟", "5"}   << int(F::None);
    // clang-format on
}

void EntryMendsTest::refusalNamesItsField()
{
    QFETCH(QStringList, fields);
    QFETCH(int, field);
    const EntryMends::Outcome o =
        EntryMends::countLine({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]});
    QCOMPARE(int(o.field), field);
}

void EntryMendsTest::percentAsFraction_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fraction"); // "-": none

    // clang-format off
    QTest::newRow("3%")      << "3%"      << "0.03";
    QTest::newRow("3 %")     << "3 %"     << "0.03";
    QTest::newRow("３％")    << "３％"    << "0.03";
    QTest::newRow("12.5%")   << "12.5%"   << "0.125";
    QTest::newRow("100%")    << "100%"    << "1";
    QTest::newRow("0.5%")    << "0.5%"    << "0.005";
    QTest::newRow("150%")    << "150%"    << "1.5";
    QTest::newRow("5.%")     << "5.%"     << "0.05";
    QTest::newRow("%")       << "%"       << "-";
    QTest::newRow("5")       << "5"       << "-";
    QTest::newRow("5%%")     << "5%%"     << "-";
    QTest::newRow("五%")     << "五%"     << "-";
    // clang-format on
}

void EntryMendsTest::percentAsFraction()
{
    QFETCH(QString, typed);
    QFETCH(QString, fraction);
    QCOMPARE(EntryMends::percentAsFraction(typed).value_or(QStringLiteral("-")), fraction);
}

QTEST_APPLESS_MAIN(EntryMendsTest)
#include "EntryMendsTest.moc"
