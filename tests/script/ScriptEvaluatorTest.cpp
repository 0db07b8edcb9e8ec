/*
 * Runs small commission scripts through the evaluator and compares sums, chosen tiers and error
 * texts with figures worked out by hand. A script comes from ScriptGenerator or is written out in
 * the test, often between the generator's head and foot; programOf turns it into a
 * Script::Program, and ScriptEvaluator::run executes that with field figures and, in two tests,
 * host values. The checks then look at the returned Evaluation or at the error that run raised.
 * Expected line numbers count from the top of the whole script, so a longer or shorter head shifts
 * them.
 */
#include "script/ScriptEvaluator.h"
#include "platform/Error.h"
#include "rules/ScriptGenerator.h"
#include "script/ScriptReader.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/WorkedExample.h"

#include <QTest>

namespace {

// Shared by the tests, so one that varies an input works on its own copy.
const ScriptInputs kWorkedExample = testsupport::workedExample();

// A text the reader refuses ends the whole test process through qFatal, so the errors that
// faults() catches come from the run and not from reading.
Script::Program programOf(const QString& text)
{
    ScriptError error;
    auto p = ScriptReader::read(text, &error);
    if (!p)
        qFatal("script not read: %s", qPrintable(error.text()));
    return std::move(*p);
}

Script::Program programOf(const ScriptInputs& in)
{
    ScriptGenerator g;
    return programOf(g.Generate(in));
}

// The head and foot the builder writes around hand-written statements.
QString handWritten(const QString& body)
{
    return ScriptGenerator::HeadText() + body + QStringLiteral("\r\n") + ScriptGenerator::FootText();
}

// The text has to be a valid figure, since the result of fromText is dereferenced directly.
Currency money(const char* text)
{
    return *Currency::fromText(QString::fromLatin1(text));
}

// Names are decoded as UTF-8 because the field names are Chinese; the values are plain digits.
QHash<QString, Currency> figures(std::initializer_list<std::pair<const char*, const char*>> values)
{
    QHash<QString, Currency> f;
    for (const auto& [name, value] : values)
        f.insert(QString::fromUtf8(name), money(value));
    return f;
}

} // namespace

Q_DECLARE_METATYPE(ScriptInputs)

// The evaluator against figures computed by hand.
class ScriptEvaluatorTest : public QObject {
    Q_OBJECT
private slots:
    void workedExample_data();
    void workedExample();
    void cardSaleApartOrTogether_data();
    void cardSaleApartOrTogether();
    void emptyScriptGivesZero();
    void hostValuesOfTurnCountsHaveNoEffect();
    void roundingOnlyWhenStored();
    void faults_data();
    void faults();
    void integersAtTheirEdges();
};

void ScriptEvaluatorTest::workedExample_data()
{
    // The card sale of 2000 adds 2000 * 0.05 = 100 in every row, so the rest of the sum is the
    // count tier's share. The tier is a zero-based index, with -1 when no branch of the chain was
    // taken.
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<int>("tier");
    QTest::newRow("first tier") << "15"
                                << "175" << 0; // 15 * 5 + 2000 * 0.05
    QTest::newRow("second tier") << "25"
                                 << "300" << 1; // 25 * 8 + 100
    QTest::newRow("no tier") << "5"
                             << "100" << -1; // card sale only
}

void ScriptEvaluatorTest::workedExample()
{
    QFETCH(QString, count);
    QFETCH(QString, sum);
    QFETCH(int, tier);
    const Script::Program p = programOf(kWorkedExample);
    const Evaluation e = ScriptEvaluator::run(p, {{QStringLiteral("足疗|次数"), *Currency::fromText(count)},
                                                  {QStringLiteral("售卡|业绩"), money("2000")}});
    QCOMPARE(e.sumDeduct.toString(), sum);
    QCOMPARE(e.deductNamedClock, Currency());
    QCOMPARE(e.chains.size(), 2);
    QCOMPARE(e.chains[0].tiers, 2);
    QCOMPARE(e.chains[0].applied, tier);
    // The chain is reported by the script line it starts on, counted with the head.
    QCOMPARE(e.chains[0].line, 81);
    QCOMPARE(e.chains[1].tiers, 1);
    QCOMPARE(e.chains[1].applied, 0);
}

void ScriptEvaluatorTest::cardSaleApartOrTogether_data()
{
    QTest::addColumn<bool>("apart");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("named");
    QTest::newRow("added onto the count commission") << false << "175"
                                                     << "0";
    QTest::newRow("counted apart") << true << "75"
                                   << "100";
}

void ScriptEvaluatorTest::cardSaleApartOrTogether()
{
    QFETCH(bool, apart);
    QFETCH(QString, sum);
    QFETCH(QString, named);
    ScriptInputs in = kWorkedExample;
    // The flag decides where the card-sale part of 100 goes: into sumDeduct beside 15 * 5 = 75, or
    // alone into deductNamedClock.
    in.modelType = apart;
    const Evaluation e =
        ScriptEvaluator::run(programOf(in), figures({{"足疗|次数", "15"}, {"售卡|业绩", "2000"}}));
    QCOMPARE(e.sumDeduct.toString(), sum);
    QCOMPARE(e.deductNamedClock.toString(), named);
}

void ScriptEvaluatorTest::emptyScriptGivesZero()
{
    ScriptGenerator g;
    // The host offers 9 for the very variable the result is taken from; without any rule the sum
    // must still come out as zero, not as 9.
    const Evaluation e =
        ScriptEvaluator::run(programOf(g.Generate(ScriptInputs{"总钟", "总钟", {}, {}, {}, {}, true})), {},
                             {{QStringLiteral("VarSumDeduct"), {"数值", money("9"), {}}}});
    QCOMPARE(e.sumDeduct, Currency());
    QCOMPARE(e.deductNamedClock, Currency());
    QVERIFY(e.chains.isEmpty());
}

void ScriptEvaluatorTest::hostValuesOfTurnCountsHaveNoEffect()
{
    // The head reads VarClock from cds, then sets it to 0 before the generated statements.
    const Script::Program p =
        programOf(ScriptInputs{"总钟", "总钟", {}, {}, {"(总钟>=0)\\总钟\\3"}, {}, false});
    const Evaluation e =
        ScriptEvaluator::run(p, {}, {{QStringLiteral("VarClock"), {"数值", money("7"), {}}}});
    // Had the host's 7 survived, the sum would be 7 * 3 = 21. The condition 0 >= 0 holds, so the
    // check on the applied tier shows that the zero comes from the count and not from a skipped
    // chain.
    QCOMPARE(e.sumDeduct, Currency());
    QCOMPARE(e.chains.value(0).applied, 0);
}

void ScriptEvaluatorTest::roundingOnlyWhenStored()
{
    // 0.003 * 0.05 = 0.00015 stays unrounded until the sum is stored: 0.00015 + 0.0001 = 0.00025, which
    // rounds to 0.0002 (ties to even); rounding each part first would give 0.0003.
    const Script::Program p = programOf(ScriptInputs{"总钟",
                                                     "总钟",
                                                     {"足疗"},
                                                     {"足疗"},
                                                     {"(总钟>=1)\\总钟\\0.0001"},
                                                     {"(售卡业绩>0)\\提成比例\\0.05"},
                                                     false});
    // A count of 1 takes the first rule (1 * 0.0001), and the false flag lets both parts meet in
    // one stored sum.
    const Evaluation e = ScriptEvaluator::run(p, figures({{"足疗|次数", "1"}, {"售卡|业绩", "0.003"}}));
    QCOMPARE(e.sumDeduct.toString(), QStringLiteral("0.0002"));
    // Alone, 0.001 * 0.05 = 0.00005 is a tie and rounds to 0.
    const Evaluation alone = ScriptEvaluator::run(p, figures({{"足疗|次数", "0"}, {"售卡|业绩", "0.001"}}));
    QCOMPARE(alone.sumDeduct, Currency());
}

void ScriptEvaluatorTest::faults_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");

    ScriptGenerator g;
    QTest::newRow("a field the figures lack")
        << g.Generate(ScriptInputs{"总钟", "总钟", {"足浴"}, {}, {"(总钟>1)\\总钟\\1"}, {}, false})
        << "第77行：cdsMainData: Field '足浴|次数' not found";
    // The rate itself still fits a Currency; multiplied by the count of 10 it no longer does.
    QTest::newRow("a result beyond the Currency range")
        << g.Generate(ScriptInputs{
               "总钟", "总钟", {"足疗"}, {"足疗"}, {"(总钟>1)\\总钟\\922337203685477"}, {}, false})
        << "第83行：计算结果超出 Currency 的范围";
    QTest::newRow("a sum beyond the range")
        << handWritten("VarClock := cdsMainData.FieldByName('足疗|次数').AsCurrency;\r\n"
                       "VarSumDeduct := VarClock * 922337203685477 + VarClock;")
        << "第77行：计算结果超出";
    QTest::newRow("division by zero")
        << handWritten("VarClock := cdsMainData.FieldByName('推拿|次数').AsCurrency;\r\nVarSumDeduct := 100 "
                       "/ VarClock;")
        << "第77行：除以零";
    // Integer arithmetic beyond 64 bits, which the host's compiled code wraps or traps on.
    const auto integers = [](const char* statements) {
        return QStringLiteral("var i,j:integer;\r\nbegin\r\nj:=i-1;\r\n") + QString::fromLatin1(statements) +
               QStringLiteral("\r\nend.");
    };
    QTest::newRow("negating the smallest integer")
        << QStringLiteral("var i:integer;begin i:=-(i-$7FFFFFFFFFFFFFFF-1)end.") << "第1行：整数运算溢出";
    QTest::newRow("integer sum") << integers("i:=$7FFFFFFFFFFFFFFF+(i+1);") << "第4行：整数运算溢出";
    // With j = -1 the bracket gives exactly -2^63, so only the final -1 overflows.
    QTest::newRow("integer difference") << integers("i:=(j-$7FFFFFFFFFFFFFFF)-1;") << "第4行：整数运算溢出";
    // 2^32 * 2^31 = 2^63, the smallest product that is too large.
    QTest::newRow("integer product") << integers("i:=(i+$100000000)*$80000000;") << "第4行：整数运算溢出";
    QTest::newRow("smallest div -1") << integers("i:=(i-$7FFFFFFFFFFFFFFF-1) div j;")
                                     << "第4行：整数运算溢出";
    // The remainder would be 0, yet this is reported as an overflow just like the division.
    QTest::newRow("smallest mod -1") << integers("i:=(i-$7FFFFFFFFFFFFFFF-1) mod j;")
                                     << "第4行：整数运算溢出";
    QTest::newRow("integer division by zero") << integers("i:=1 div i;") << "第4行：除以零";
}

void ScriptEvaluatorTest::faults()
{
    QFETCH(QString, script);
    QFETCH(QString, message);
    const Script::Program p = programOf(script);
    const auto error = testsupport::errorOf([&] {
        ScriptEvaluator::run(p, figures({{"足疗|次数", "10"}, {"推拿|次数", "0"}}));
    });
    QVERIFY(error);
    // Only the start is compared, so a row may give a shortened message.
    QVERIFY2(error->startsWith(message), qPrintable(*error));
}

void ScriptEvaluatorTest::integersAtTheirEdges()
{
    // Next to the faults: the largest results that still fit, and mod -1 of any other value.
    const Script::Program p = programOf(QStringLiteral(
        "var i,j:integer; c:Currency;\r\nbegin\r\nj:=i-1;\r\n"
        "if ((i-$7FFFFFFFFFFFFFFF) div j = $7FFFFFFFFFFFFFFF) and ((i-$7FFFFFFFFFFFFFFF-1) div 2 * 2 = "
        "i-$7FFFFFFFFFFFFFFF-1) and (-(i-$7FFFFFFFFFFFFFFF) = $7FFFFFFFFFFFFFFF) and ((i-$7FFFFFFFFFFFFFFF) "
        "mod j "
        "= 0) then c:=1;\r\nend."));
    // All four comparisons must hold for c to become 1; if one fails or overflows, c isn't set.
    // With i = 0 and j = -1, for example, -(2^63-1) div -1 gives 2^63-1, which just fits.
    QCOMPARE(ScriptEvaluator::run(p, {}).variables.value(QStringLiteral("c")), *Currency::fromUnits(1));
}

QTEST_APPLESS_MAIN(ScriptEvaluatorTest)
#include "ScriptEvaluatorTest.moc"
