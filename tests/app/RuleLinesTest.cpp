/*
 * Checks two builders that turn loose text fields into one line of rule text, for turn counts and
 * for card sales. A _data slot fills a table of fields and expected lines, and the slot of the
 * same name runs once per row, so a new case needs only a new row. Both builders return an
 * optional, and the two comparisons in each test cover its text and its presence. Rows share no
 * state.
 */
#include "app/RuleLines.h"

#include <QTest>

// QTest carries table columns as QVariant, so the field structs must be registered here before
// addColumn and QFETCH use them.
Q_DECLARE_METATYPE(RuleLines::CountFields)
Q_DECLARE_METATYPE(RuleLines::CardFields)

class RuleLinesTest : public QObject {
    Q_OBJECT
private slots:
    void countLine_data();
    void countLine();
    void cardLine_data();
    void cardLine();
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
    // Half a second condition is dropped rather than refused: "<" without a bound gives the same
    // line as no second condition.
    QTest::newRow("second operator without bound")
        << RuleLines::CountFields{"总钟", ">=", "10", "<", "", "总钟", "5"} << "(总钟>=10)\\总钟\\5";
    QTest::newRow("second bound without operator")
        << RuleLines::CountFields{"总钟", ">=", "10", "", "20", "总钟", "5"} << "(总钟>=10)\\总钟\\5";
    QTest::newRow("no first operator")
        << RuleLines::CountFields{"总钟", "", "10", "<", "20", "总钟", "5"} << "";
    QTest::newRow("no first bound") << RuleLines::CountFields{"总钟", ">=", "", "<", "20", "总钟", "5"} << "";
    QTest::newRow("no amount") << RuleLines::CountFields{"总钟", ">=", "10", "<", "20", "总钟", ""} << "";
    // A single blank counts as a filled-in operator, and nothing is trimmed, so " 3" keeps its
    // leading blank.
    QTest::newRow("texts go in unchanged")
        << RuleLines::CountFields{"加 钟", " ", "1", "", "", "", " 3"} << "(加 钟 1)\\\\ 3";
}

void RuleLinesTest::countLine()
{
    QFETCH(RuleLines::CountFields, fields);
    QFETCH(QString, line);
    const auto got = RuleLines::countRuleLine(fields);
    QCOMPARE(got.value_or(QString()), line);
    // value_or alone would make a missing line and an empty one compare equal.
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

QTEST_APPLESS_MAIN(RuleLinesTest)
#include "RuleLinesTest.moc"
