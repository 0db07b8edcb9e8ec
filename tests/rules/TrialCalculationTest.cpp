/*
 * Feeds typed figures and a rule session to TrialCalculation and compares what comes back with
 * literal text. The helper trial() loads "field=text" pairs through setFigure, then calculate()
 * gets the session and a ScriptGenerator and returns the sums, tiers, arithmetic, problems and
 * statements together. One table holds sessions that calculate, another holds inputs that must
 * stop with a failure message. Sessions are variations on the shared worked example or small
 * hand-built ones, so a change to that example shifts many expected texts here.
 */
#include "rules/TrialCalculation.h"
#include "tests/support/WorkedExample.h"

#include <QTest>

// Test columns keep their values through Qt's meta-type system, so this has to stand at global
// scope before addColumn and QFETCH use ScriptInputs.
Q_DECLARE_METATYPE(ScriptInputs)

// The trial page's calculation without the window: the host's result for typed figures, the tier of each
// chain, the arithmetic, the problems and the statements.
class TrialCalculationTest : public QObject {
    Q_OBJECT
private slots:
    void fields_data();
    void fields();
    void calculation_data();
    void calculation();
    void nothingCalculated_data();
    void nothingCalculated();
    void statementsBetweenHeadAndFoot();
};

namespace {

const ScriptInputs kWorkedExample = testsupport::workedExample();

ScriptInputs apart()
{
    ScriptInputs in = kWorkedExample;
    // With this flag the card sale commission goes to deductNamedClock instead of being added to
    // sumDeduct: 25 × 8 = 200 and 2000 × 0.05 = 100 stay apart, where the plain example gives 300.
    in.modelType = true;
    return in;
}

// Judging on all turns of two categories, paying per requested turn of one.
ScriptInputs twoTypes()
{
    // The doubled backslashes are C++ escapes. The rule itself has single ones between condition,
    // paid turn type and amount.
    return {"总钟", "点钟", {"足疗", "推拿"}, {"足疗"}, {"(总钟>=20)\\点钟\\3"}, {}, false};
}

// The same type on both sides with other categories: the calculation sum overwrites the judging sum.
ScriptInputs overwritten()
{
    // With 9 turns of the judging category and 12 of the paying one, the judging sum 9 would miss
    // the tier at 10. The overwritten sum 12 meets it and pays 12 × 5 = 60.
    return {"总钟", "总钟", {"足疗"}, {"推拿"}, {"(总钟>=10)\\总钟\\5"}, {}, false};
}

// "field=text" pairs.
TrialCalculation trial(const QStringList& figures)
{
    TrialCalculation t(936);
    // Splits at the first '=' only: the second section runs to the end of the text, and spaces
    // after the sign stay part of the figure.
    for (const QString& f : figures)
        t.setFigure(f.section(u'=', 0, 0), f.section(u'=', 1));
    return t;
}

} // namespace

void TrialCalculationTest::fields_data()
{
    QTest::addColumn<ScriptInputs>("in");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("worked example") << kWorkedExample << QStringList{"足疗|次数", "售卡|业绩"};
    // Order matters in the comparison: judging fields come first, then paying fields not yet
    // listed, and the card sale field last.
    QTest::newRow("one per type and category")
        << twoTypes() << QStringList{"足疗|次数", "推拿|次数", "足疗|点钟|次数", "售卡|业绩"};
    ScriptInputs none;
    QTest::newRow("fresh window") << none << QStringList{"售卡|业绩"};
    ScriptInputs typed = twoTypes();
    // This value names no single turn type, so the paying side adds no field. The category
    // appended next is already in goodsIF and must not appear twice.
    typed.typeCal = "全部";
    typed.goodsIF << "足疗";
    QTest::newRow("a side without turn type has none; each field once")
        << typed << QStringList{"足疗|次数", "推拿|次数", "售卡|业绩"};
}

void TrialCalculationTest::fields()
{
    QFETCH(ScriptInputs, in);
    QFETCH(QStringList, fields);
    QCOMPARE(TrialCalculation::fields(in), fields);
}

void TrialCalculationTest::calculation_data()
{
    QTest::addColumn<ScriptInputs>("in");
    QTest::addColumn<QStringList>("figures");
    QTest::addColumn<QString>("sumDeduct");
    QTest::addColumn<QString>("deductNamedClock");
    QTest::addColumn<QStringList>("tiers");
    QTest::addColumn<QString>("arithmetic");

    const QString card = "售卡阶梯（售卡业绩 2000）：第1行 售卡业绩 1000 元及以上：按 5% 提成";
    // 15 turns fall in the tier from 10 up to 20, giving 15 × 5 = 75. The card tier adds 2000 ×
    // 0.05 = 100.
    QTest::newRow("first tier")
        << kWorkedExample << QStringList{"足疗|次数=15", "售卡|业绩=2000"} << "175"
        << "0" << QStringList{"钟数阶梯（总钟 15）：第1行 总钟 10 钟及以上、不足 20 钟：每钟 5 元", card}
        << "15 钟 × 5 + 2000 元 × 0.05 = 175";
    QTest::newRow("second tier") << kWorkedExample << QStringList{"足疗|次数=25", "售卡|业绩=2000"} << "300"
                                 << "0"
                                 << QStringList{"钟数阶梯（总钟 25）：第2行 总钟 20 钟及以上：每钟 8 元",
                                                card}
                                 << "25 钟 × 8 + 2000 元 × 0.05 = 300";
    // The two chains are independent: 5 turns match no count tier, yet the card sale still pays.
    // The unmatched chain is reported as a tier line but leaves no term in the arithmetic.
    QTest::newRow("no count tier") << kWorkedExample << QStringList{"足疗|次数=5", "售卡|业绩=2000"} << "100"
                                   << "0" << QStringList{"钟数阶梯（总钟 5）：没有符合的档", card}
                                   << "2000 元 × 0.05 = 100";
    QTest::newRow("nothing applies, empty figures count 0")
        << kWorkedExample << QStringList{} << "0"
        << "0" << QStringList{"钟数阶梯（总钟 0）：没有符合的档", "售卡阶梯（售卡业绩 0）：没有符合的档"}
        << "没有符合的档，提成为 0";
    QTest::newRow("card sale apart") << apart() << QStringList{"足疗|次数=25", "售卡|业绩=2000"} << "200"
                                     << "100"
                                     << QStringList{"钟数阶梯（总钟 25）：第2行 总钟 20 钟及以上：每钟 8 元",
                                                    card}
                                     << "25 钟 × 8 = 200；点钟提成 2000 元 × 0.05 = 100";
    // The leading space and the full-width digits must read as 25. The turnover's fraction
    // survives into the result: 200 + 100.025 = 300.025.
    QTest::newRow("figures typed loosely")
        << kWorkedExample << QStringList{"足疗|次数= ２５", "售卡|业绩=2000.5"} << "300.025"
        << "0"
        << QStringList{"钟数阶梯（总钟 25）：第2行 总钟 20 钟及以上：每钟 8 元",
                       "售卡阶梯（售卡业绩 2000.5）：第1行 售卡业绩 1000 元及以上：按 5% 提成"}
        << "25 钟 × 8 + 2000.5 元 × 0.05 = 300.025";
    // The tier is chosen by 12 + 10 = 22 turns, while the pay counts only the 7 requested ones: 7
    // × 3 = 21.
    QTest::newRow("judged on one type, paid on another")
        << twoTypes() << QStringList{"足疗|次数=12", "推拿|次数=10", "足疗|点钟|次数=7"} << "21"
        << "0" << QStringList{"钟数阶梯（总钟 22）：第1行 总钟 20 钟及以上：每个点钟 3 元"}
        << "7 钟 × 3 = 21";
    // The host tests the calculation sum here: the trial shows what it pays, the checks warn.
    QTest::newRow("as the host computes, not as meant")
        << overwritten() << QStringList{"足疗|次数=9", "推拿|次数=12"} << "60"
        << "0" << QStringList{"钟数阶梯（总钟 12）：第1行 总钟 10 钟及以上：每钟 5 元"} << "12 钟 × 5 = 60";
    // An empty rule set has its own message, distinct from rules of which none matched, and lists
    // no tiers.
    QTest::newRow("no rules") << ScriptInputs{"总钟", "总钟", {}, {}, {}, {}, false} << QStringList{} << "0"
                              << "0" << QStringList{} << "还没有规则，提成为 0";
}

void TrialCalculationTest::calculation()
{
    QFETCH(ScriptInputs, in);
    QFETCH(QStringList, figures);
    QFETCH(QString, sumDeduct);
    QFETCH(QString, deductNamedClock);
    QFETCH(QStringList, tiers);
    QFETCH(QString, arithmetic);

    const TrialCalculation::Result r = trial(figures).calculate(in, ScriptGenerator());
    QVERIFY2(r.calculated, qPrintable(r.failure));
    QCOMPARE(r.sumDeduct.toString(), sumDeduct);
    QCOMPARE(r.deductNamedClock.toString(), deductNamedClock);
    QStringList named;
    for (const TrialCalculation::Tier& t : r.tiers)
        named << t.text;
    QCOMPARE(named, tiers);
    QCOMPARE(r.arithmetic, arithmetic);
    QCOMPARE(ScriptChecks::hasErrors(r.problems), false);
    // The tag is compared as text, so renaming that row in the table also means changing it here.
    // That row must report a problem, though no error, and the others must report none.
    QCOMPARE(r.problems.isEmpty(),
             QTest::currentDataTag() != QLatin1String("as the host computes, not as meant"));
}

void TrialCalculationTest::nothingCalculated_data()
{
    QTest::addColumn<ScriptInputs>("in");
    QTest::addColumn<QStringList>("figures");
    QTest::addColumn<QString>("failure");

    ScriptInputs empty = kWorkedExample;
    // An empty category name is an error of the checks, which stops the calculation before a
    // figure is used.
    empty.goodsCal << "";
    QTest::newRow("an error of the checks") << empty << QStringList{} << "输入有错误";
    ScriptInputs mismatch = kWorkedExample;
    // The rules still judge on the former type, so the session contradicts itself.
    mismatch.type = "点钟";
    QTest::newRow("rules of another type") << mismatch << QStringList{} << "输入有错误";
    QTest::newRow("a figure that is no number")
        << kWorkedExample << QStringList{"足疗|次数=2五"} << "试算数字“足疗|次数”填的“2五”不是数";
    // Currency ends at 922337203685477.5807, so this whole number is already too large when the
    // figure is read.
    QTest::newRow("a figure beyond Currency")
        << kWorkedExample << QStringList{"售卡|业绩=922337203685478"} << "试算数字“售卡|业绩”";
    // The figure itself fits in Currency. The second tier multiplies it by 8, and 7200000000000000
    // is out of range, so the failure arises while the statements run.
    QTest::newRow("a result beyond Currency")
        << kWorkedExample << QStringList{"足疗|次数=900000000000000"} << "试算出错：第";
}

void TrialCalculationTest::nothingCalculated()
{
    QFETCH(ScriptInputs, in);
    QFETCH(QStringList, figures);
    QFETCH(QString, failure);
    const TrialCalculation::Result r = trial(figures).calculate(in, ScriptGenerator());
    QVERIFY(!r.calculated);
    // Rows give only a piece of the message, so the wording around it may vary.
    QVERIFY2(r.failure.startsWith(failure) || r.failure.contains(failure), qPrintable(r.failure));
    QVERIFY(r.tiers.isEmpty());
    // The statements still show what would be written.
    QVERIFY(r.statements.contains(QStringLiteral("VarSumDeduct")));
}

void TrialCalculationTest::statementsBetweenHeadAndFoot()
{
    ScriptInputs in;
    in.type = in.typeCal = "总钟";
    in.cardRules = {"(售卡业绩>=1000)\\提成比例\\0.05"};
    const TrialCalculation::Result r = TrialCalculation(936).calculate(in, ScriptGenerator());
    // Compared character by character: the leading space, the doubled spaces and the plain \n line
    // ends all count. With no count rules, the text begins directly at the card sale field.
    QCOMPARE(r.statements, QStringLiteral(" VarMoney := cdsMainData.FieldByName('售卡|业绩').AsCurrency;\n"
                                          "\n"
                                          "if (VarMoney>=1000) then\n"
                                          "begin\n"
                                          "   VarSumDeduct  :=  VarMoney * (0.05) +  VarSumDeduct ;\n"
                                          "end;"));
    QVERIFY(TrialCalculation(936)
                .calculate(ScriptInputs{"总钟", "总钟", {}, {}, {}, {}, false}, ScriptGenerator())
                .statements.isEmpty());
}

QTEST_APPLESS_MAIN(TrialCalculationTest)
#include "TrialCalculationTest.moc"
