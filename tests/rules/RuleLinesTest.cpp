#include "rules/RuleLines.h"

#include <QTest>

Q_DECLARE_METATYPE(RuleLines::CountFields)
Q_DECLARE_METATYPE(RuleLines::CardFields)

class RuleLinesTest : public QObject {
    Q_OBJECT
private slots:
    void countLine_data();
    void countLine();
    void cardLine_data();
    void cardLine();
    void turnTypes();
    void readBack_data();
    void readBack();
    void notRuleLines_data();
    void notRuleLines();
    void scriptParts();
    void numbers_data();
    void numbers();
};

void RuleLinesTest::countLine_data()
{
    QTest::addColumn<RuleLines::CountFields>("fields");
    QTest::addColumn<QString>("line"); // empty: no line

    //                                 type    s1     n1     s2    n2     cal    money
    QTest::newRow("two bounds") << RuleLines::CountFields{"总钟", ">=", "10", "<", "20", "点钟", "5"}
                                << "(总钟>=10)and(总钟<20)\\点钟\\5";
    QTest::newRow("one bound") << RuleLines::CountFields{"总钟", ">=", "10", "", "", "点钟", "5"}
                               << "(总钟>=10)\\点钟\\5";
    QTest::newRow("second operator without bound")
        << RuleLines::CountFields{"总钟", ">=", "10", "<", "", "总钟", "5"} << "(总钟>=10)\\总钟\\5";
    QTest::newRow("second bound without operator")
        << RuleLines::CountFields{"总钟", ">=", "10", "", "20", "总钟", "5"} << "(总钟>=10)\\总钟\\5";
    QTest::newRow("no first operator")
        << RuleLines::CountFields{"总钟", "", "10", "<", "20", "总钟", "5"} << "";
    QTest::newRow("no first bound") << RuleLines::CountFields{"总钟", ">=", "", "<", "20", "总钟", "5"} << "";
    QTest::newRow("no amount") << RuleLines::CountFields{"总钟", ">=", "10", "<", "20", "总钟", ""} << "";
    QTest::newRow("texts go in unchanged")
        << RuleLines::CountFields{"加 钟", " ", "1", "", "", "", " 3"} << "(加 钟 1)\\\\ 3";
}

void RuleLinesTest::countLine()
{
    QFETCH(RuleLines::CountFields, fields);
    QFETCH(QString, line);
    const auto got = RuleLines::countRuleLine(fields);
    QCOMPARE(got.value_or(QString()), line);
    QCOMPARE(got.has_value(), !line.isEmpty());
}

void RuleLinesTest::cardLine_data()
{
    QTest::addColumn<RuleLines::CardFields>("fields");
    QTest::addColumn<QString>("line");

    QTest::newRow("two bounds") << RuleLines::CardFields{">=", "1000", "<", "5000", "0.05"}
                                << "(售卡业绩>=1000)and(售卡业绩<5000)\\提成比例\\0.05";
    QTest::newRow("one bound") << RuleLines::CardFields{">=", "1000", "", "", "0.05"}
                               << "(售卡业绩>=1000)\\提成比例\\0.05";
    QTest::newRow("half second bound")
        << RuleLines::CardFields{">=", "1000", "", "5000", "0.05"} << "(售卡业绩>=1000)\\提成比例\\0.05";
    QTest::newRow("no rate") << RuleLines::CardFields{">=", "1000", "<", "5000", ""} << "";
    QTest::newRow("no first operator") << RuleLines::CardFields{"", "1000", "<", "5000", "0.1"} << "";
}

void RuleLinesTest::cardLine()
{
    QFETCH(RuleLines::CardFields, fields);
    QFETCH(QString, line);
    const auto got = RuleLines::cardRuleLine(fields);
    QCOMPARE(got.value_or(QString()), line);
    QCOMPARE(got.has_value(), !line.isEmpty());
}

void RuleLinesTest::turnTypes()
{
    QCOMPARE(RuleLines::turnTypeNames(), (QStringList{"总钟", "点钟", "加钟"}));
    QCOMPARE(RuleLines::turnType(u"点钟")->variable, QStringLiteral(" VarNamedClock "));
    QCOMPARE(RuleLines::turnType(u"加钟")->suffix, QStringLiteral("加钟|次数"));
    QCOMPARE(RuleLines::turnType(u"总钟 "), nullptr);
    QCOMPARE(RuleLines::turnTypeOfVariable(u" varclock")->name, QStringLiteral("总钟"));
    QCOMPARE(RuleLines::turnTypeOfVariable(u"VarMoney"), nullptr);
    QCOMPARE(RuleLines::operators(), (QStringList{">", ">=", "<", "<=", "="}));
}

void RuleLinesTest::readBack_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("judging");   // empty: a card-sale line
    QTest::addColumn<QStringList>("parts"); // subject, operator, bound per comparison, then label and value

    QTest::newRow("two bounds") << "(总钟>=10)and(总钟<20)\\点钟\\5"
                                << "总钟" << QStringList{"总钟", ">=", "10", "总钟", "<", "20", "点钟", "5"};
    QTest::newRow("one bound") << "(点钟=3)\\加钟\\0.5"
                               << "点钟" << QStringList{"点钟", "=", "3", "加钟", "0.5"};
    QTest::newRow("a type other than the selector's") << "(加钟>1)\\总钟\\2"
                                                      << "总钟" << QStringList{"加钟", ">", "1", "总钟", "2"};
    QTest::newRow("a typed type") << "(足浴>=1)\\总钟\\2"
                                  << "足浴" << QStringList{"足浴", ">=", "1", "总钟", "2"};
    QTest::newRow("blanks go as in the script") << "( 总钟 >= 1 0 )\\总钟\\ 2 "
                                                << "总钟" << QStringList{"总钟", ">=", "10", "总钟", "2"};
    QTest::newRow("operator typed by hand") << "(总钟≥10)\\总钟\\5"
                                            << "总钟" << QStringList{"总钟", "≥", "10", "总钟", "5"};
    QTest::newRow("operator missing") << "(总钟10)\\总钟\\5"
                                      << "总钟" << QStringList{"总钟", "", "10", "总钟", "5"};
    QTest::newRow("full-width bound") << "(总钟>=１０)\\总钟\\5"
                                      << "总钟" << QStringList{"总钟", ">=", "１０", "总钟", "5"};
    QTest::newRow("card sale") << "(售卡业绩>=1000)and(售卡业绩<2000)\\提成比例\\0.05"
                               << "" << QStringList{"售卡业绩", ">=",   "1000",     "售卡业绩",
                                                    "<",        "2000", "提成比例", "0.05"};
    QTest::newRow("card sale, rate of any text") << "(售卡业绩>1)\\提成比例\\5%"
                                                 << "" << QStringList{"售卡业绩", ">", "1", "提成比例", "5%"};
}

void RuleLinesTest::readBack()
{
    QFETCH(QString, line);
    QFETCH(QString, judging);
    QFETCH(QStringList, parts);
    const auto l =
        judging.isEmpty() ? RuleLines::parseCardLine(line) : RuleLines::parseCountLine(line, judging);
    QVERIFY(l);
    QStringList got;
    for (const RuleLines::Comparison& c : l->comparisons)
        got << c.subject << c.op << c.number;
    got << l->label << l->value;
    QCOMPARE(got, parts);
    // Built again from its parts, a line without blanks is the same line.
    if (!line.contains(u' '))
        QCOMPARE(RuleLines::line(RuleLines::condition(l->comparisons), l->label, l->value), line);
}

void RuleLinesTest::notRuleLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("two segments") << "(总钟>1)\\5";
    QTest::newRow("four segments") << "(总钟>1)\\总\\钟\\5";
    QTest::newRow("no parentheses") << "总钟>1\\总钟\\5";
    QTest::newRow("three comparisons") << "(总钟>1)and(总钟<5)and(总钟<>3)\\总钟\\5";
    QTest::newRow("empty") << "";
}

void RuleLinesTest::notRuleLines()
{
    QFETCH(QString, line);
    QVERIFY(!RuleLines::parseCountLine(line, u"总钟"));
}

void RuleLinesTest::scriptParts()
{
    const auto p = RuleLines::scriptParts(u"(总钟>=10)and(总钟<20)\\总钟\\ 5", u"总钟", u" VarClock ");
    QVERIFY(p);
    QCOMPARE(p->condition, QStringLiteral("(VarClock>=10)and(VarClock<20)"));
    QCOMPARE(p->value, QStringLiteral("5"));
    QVERIFY(!RuleLines::scriptParts(u"(售卡业绩>1)", u"售卡业绩", u" VarMoney "));
}

void RuleLinesTest::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::newRow("digits") << "10" << true;
    QTest::newRow("fraction") << "0.05" << true;
    QTest::newRow("leading point") << ".5" << false;
    QTest::newRow("trailing point") << "5." << false;
    QTest::newRow("percent") << "5%" << false;
    QTest::newRow("comma") << "0,05" << false;
    QTest::newRow("exponent") << "1e3" << false;
    QTest::newRow("sign") << "-1" << false;
    QTest::newRow("empty") << "" << false;
}

void RuleLinesTest::numbers()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(RuleLines::isNumber(text), number);
}

QTEST_APPLESS_MAIN(RuleLinesTest)
#include "RuleLinesTest.moc"
