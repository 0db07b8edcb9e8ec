/*
 * Sends tier ladders of both kinds through the script generator, the reader and the evaluator, and
 * compares the pay with figures worked out beforehand. Two small builders put rule lines on the
 * count page or the card page; a case with no count lines is then taken as a card case by the
 * shared test bodies. One data table feeds three tests: what the script pays, what the ladder's
 * terms add up to, and whether the script reads back. The other tests hold the refusals, the
 * warnings and the wording shown in the trial, the rule sheet and the staff table. The last one
 * makes ladders from a fixed seed and works out their pay by a second method.
 */
#include "platform/Error.h"
#include "rules/ScriptGenerator.h"
#include "rules/ScriptChecks.h"
#include "rules/RuleSentence.h"
#include "rules/RuleSheet.h"
#include "rules/ScriptFile.h"
#include "rules/StaffTable.h"
#include "rules/TrialCalculation.h"
#include "rules/ScriptInputsReader.h"
#include "rules/TierBands.h"
#include "script/ScriptEvaluator.h"
#include "script/ScriptReader.h"
#include "tests/support/WorkedExample.h"

#include <QRandomGenerator>
#include <QTest>

// The two kinds of tier on each page, at and around every bound, against pay worked out by hand; the same
// scripts read back into the window's inputs.
namespace {

using RuleLines::TierKind;

// Must name the same category as countRules() does (足疗), since the generated count script takes
// its turns from this field.
const QString kTurns = QStringLiteral("足疗|次数");

// Judges and calculates on the same type and category, which the progressive kind demands;
// checks_data() changes one side at a time to show the error.
ScriptInputs countRules(const QStringList& lines, TierKind kind)
{
    ScriptInputs in{"总钟", "总钟", {"足疗"}, {"足疗"}, lines, {}, false};
    in.countKind = kind;
    return in;
}

// Leaves the count lines empty. pays(), termsAddUpToWhatTheScriptPays() and trial() go by that to
// pick the card field or the card page. With apart set, the card pay goes to deductNamedClock
// instead of sumDeduct.
ScriptInputs cardRules(const QStringList& lines, TierKind kind, bool apart = false)
{
    ScriptInputs in{"总钟", "总钟", {}, {}, {}, lines, apart};
    in.cardKind = kind;
    return in;
}

// One figure from rules to pay, through the real script text. It returns a value, so QVERIFY,
// which returns nothing on failure, can't be used here; qFatal stops the run and prints the
// script. The figure must parse as a Currency, as it is dereferenced unchecked.
Evaluation run(const ScriptInputs& in, const QString& figure, const QString& field)
{
    ScriptGenerator g;
    const QString script = g.Generate(in);
    ScriptError error;
    const auto program = ScriptReader::read(script, &error);
    if (!program)
        qFatal("not read: %s\n%s", qPrintable(error.text()), qPrintable(script));
    return ScriptEvaluator::run(*program, {{field, *Currency::fromText(figure)}});
}

// Bands of turns: 1 to 99 at 6, 100 on at 8.
const QStringList kTwoBands{"(总钟>=1)and(总钟<100)\\总钟\\6", "(总钟>=100)\\总钟\\8"};
// The same bands written with the other operators, the higher first.
const QStringList kTwoBandsOtherwise{"(总钟>99)\\总钟\\8", "(总钟>0)and(总钟<=99)\\总钟\\6"};
// 1 to 99 at 6, nothing for 100 to 149, 150 to 199 at 8, nothing from 200 on.
const QStringList kGapAndTop{"(总钟>=1)and(总钟<100)\\总钟\\6", "(总钟>=150)and(总钟<200)\\总钟\\8"};
// Nothing below turn 10, 5 from there.
const QStringList kFromTen{"(总钟>=10)\\总钟\\5"};

// 5,000 to 10,000 at 3%, 10,000 on at 5%.
const QStringList kCardTwo{"(售卡业绩>=5000)and(售卡业绩<10000)\\提成比例\\0.03", "(售卡业绩>=10000)\\提成比例\\0.05"};
// Strict bounds and a gap: over 1,000 up to 2,000 at 10%, nothing up to 3,000, over 3,000 at 20%.
const QStringList kCardGap{"(售卡业绩>1000)and(售卡业绩<=2000)\\提成比例\\0.1", "(售卡业绩>3000)\\提成比例\\0.2"};
// The lowest band open below: under 5,000 at 1%, then 2%.
const QStringList kCardOpenBelow{"(售卡业绩<5000)\\提成比例\\0.01", "(售卡业绩>=5000)\\提成比例\\0.02"};

} // namespace

// Lets addColumn and QFETCH carry whole ScriptInputs values. It has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(ScriptInputs)

class TierBandsTest : public QObject {
    Q_OBJECT
private slots:
    void pays_data();
    void pays();
    void countAndCardTogether();
    // Runs over the same rows as pays(), so a case added there is also checked term by term and
    // read back.
    void termsAddUpToWhatTheScriptPays_data() { pays_data(); }
    void termsAddUpToWhatTheScriptPays();
    void readBack_data() { pays_data(); }
    void readBack();
    void reachedKindUnchanged();
    void refusesWhatIsNoBand_data();
    void refusesWhatIsNoBand();
    void conditionsRoundTrip();
    void checks_data();
    void checks();
    void trial_data();
    void trial();
    void sentences();
    void staffTable();
    void randomLaddersAgainstTurnByTurn();
};

// One row per ladder and figure. Bounds are tried at the value itself and just beside it, since
// that is where the two kinds, and the operators with and without "=", part ways.
void TierBandsTest::pays_data()
{
    QTest::addColumn<ScriptInputs>("in");
    QTest::addColumn<QString>("figure");
    // Pay is compared as text, so it is written as Currency prints it, without trailing zeros:
    // 150.0005, but 150 and not 150.0000.
    QTest::addColumn<QString>("sumDeduct");
    QTest::addColumn<QString>("apart");

    struct Case {
        const char* figure;
        const char* pay;
    };
    // Puts the pay in the column where it is expected and "0" in the other, so that pay landing in
    // the wrong result fails too. The figure is part of the row's name to keep the names distinct.
    const auto rows = [](const char* name, const ScriptInputs& in, std::initializer_list<Case> cases,
                         bool apart = false) {
        for (const Case& c : cases)
            QTest::addRow("%s, %s", name, c.figure)
                << in << QString::fromLatin1(c.figure) << QString::fromLatin1(apart ? "0" : c.pay)
                << QString::fromLatin1(apart ? c.pay : "0");
    };
    const TierKind P = TierKind::Progressive, R = TierKind::Reached;
    // 150 turns: 99 × 6 + 51 × 8 = 1002. A part-turn counts at the band of the turn it belongs to:
    // 99.5 is 99 × 6 + 0.5 × 8.
    rows("progressive", countRules(kTwoBands, P),
         {{"0", "0"}, {"0.5", "3"}, {"99", "594"}, {"99.5", "598"}, {"100", "602"}, {"150", "1002"},
          {"199", "1394"}, {"200", "1402"}});
    // For whole turns >99 and >=100 are the same bound, and so are >0 and >=1. The pay must
    // therefore match the rows above, though the lines stand in the opposite order.
    rows("progressive, other operators", countRules(kTwoBandsOtherwise, P),
         {{"0", "0"}, {"0.5", "3"}, {"99", "594"}, {"99.5", "598"}, {"100", "602"}, {"199", "1394"},
          {"200", "1402"}});
    // Turns in the gap and above the top pay nothing; the full bands below still do.
    rows("progressive, gap and top", countRules(kGapAndTop, P),
         {{"0", "0"}, {"0.5", "3"}, {"99", "594"}, {"99.5", "594"}, {"100", "594"}, {"149", "594"},
          {"149.5", "598"}, {"150", "602"}, {"199", "994"}, {"199.5", "994"}, {"200", "994"}});
    // At 20 turns the band holds turns 10 to 20, which is 11 turns: 11 × 5 = 55. At 9.5 the half
    // turn already belongs to turn 10 and pays 2.5.
    rows("progressive, from ten", countRules(kFromTen, P),
         {{"0", "0"}, {"9", "0"}, {"9.5", "2.5"}, {"10", "5"}, {"20", "55"}});
    // The whole count at the tier reached.
    rows("reached", countRules(kTwoBands, R),
         {{"0", "0"}, {"0.5", "0"}, {"99", "594"}, {"99.5", "597"}, {"100", "800"}, {"150", "1200"},
          {"199", "1592"}, {"200", "1600"}});
    // 99.5 shows the difference between the kinds: here it is below 100 and the whole count pays
    // 99.5 × 6 = 597, while above the half turn falls in the gap and 594 is paid. At 100 and at
    // 200 no tier holds, so the whole count pays nothing.
    rows("reached, gap and top", countRules(kGapAndTop, R),
         {{"0", "0"}, {"99", "594"}, {"99.5", "597"}, {"100", "0"}, {"150", "1200"}, {"199", "1592"},
          {"200", "0"}});

    // 12,000: 5,000 × 0.03 + 2,000 × 0.05 = 250.
    rows("card progressive", cardRules(kCardTwo, P),
         {{"0", "0"}, {"4999.99", "0"}, {"5000", "0"}, {"5000.01", "0.0003"}, {"9999.99", "149.9997"},
          {"10000", "150"}, {"10000.01", "150.0005"}, {"12000", "250"}});
    // The same ladder with card sales counted apart: 250 is expected in deductNamedClock and 0 in
    // sumDeduct.
    rows("card progressive, apart", cardRules(kCardTwo, P, true), {{"5000", "0"}, {"12000", "250"}}, true);
    // The first band is full at 2,000 with 1,000 × 0.1 = 100, and that stays paid through the gap.
    // At 3,500 another 500 × 0.2 is added, making 200.
    rows("card progressive, gap", cardRules(kCardGap, P),
         {{"1000", "0"}, {"1000.01", "0.001"}, {"1500", "50"}, {"2000", "100"}, {"2000.01", "100"},
          {"2500", "100"}, {"3000", "100"}, {"3000.01", "100.002"}, {"3500", "200"}});
    // A band without a lower bound starts at 0: 6,000 pays 5,000 × 0.01 + 1,000 × 0.02 = 70.
    rows("card progressive, open below", cardRules(kCardOpenBelow, P),
         {{"0", "0"}, {"4000", "40"}, {"4999.99", "49.9999"}, {"5000", "50"}, {"6000", "70"}});
    // Reaching 5,000 pays on all of it, 5,000 × 0.03 = 150, where the progressive kind still pays
    // 0 at the same figure.
    rows("card reached", cardRules(kCardTwo, R),
         {{"0", "0"}, {"4999.99", "0"}, {"5000", "150"}, {"9999.99", "299.9997"}, {"10000", "500"},
          {"12000", "600"}});
}

void TierBandsTest::pays()
{
    QFETCH(ScriptInputs, in);
    QFETCH(QString, figure);
    QFETCH(QString, sumDeduct);
    QFETCH(QString, apart);
    // The field follows the page in use; a figure given under the other page's field would not
    // reach these rules.
    const Evaluation e = run(in, figure, in.rules.isEmpty() ? RuleLines::cardSaleField() : kTurns);
    QCOMPARE(e.sumDeduct.toString(), sumDeduct);
    QCOMPARE(e.deductNamedClock.toString(), apart);
}

// Both ladders in one script. Counted together, the card block has to add to what the count block
// has set, not replace it; counted apart, each keeps its own result.
void TierBandsTest::countAndCardTogether()
{
    ScriptInputs in = countRules(kTwoBands, TierKind::Progressive);
    in.cardRules = kCardTwo;
    in.cardKind = TierKind::Progressive;
    ScriptGenerator g;
    const auto program = ScriptReader::read(g.Generate(in));
    QVERIFY(program);
    const Evaluation e = ScriptEvaluator::run(*program, {{kTurns, *Currency::fromText(u"150")},
                                                         {RuleLines::cardSaleField(), *Currency::fromText(u"12000")}});
    QCOMPARE(e.sumDeduct.toString(), QStringLiteral("1252")); // 1002 + 250
    in.modelType = true;
    const auto apart = ScriptReader::read(g.Generate(in));
    const Evaluation a = ScriptEvaluator::run(*apart, {{kTurns, *Currency::fromText(u"150")},
                                                       {RuleLines::cardSaleField(), *Currency::fromText(u"12000")}});
    QCOMPARE(a.sumDeduct.toString(), QStringLiteral("1002"));
    QCOMPARE(a.deductNamedClock.toString(), QStringLiteral("250"));
}

// The terms are what the arithmetic is made of, so their sum has to equal the script's pay to the
// last digit, not just nearly.
void TierBandsTest::termsAddUpToWhatTheScriptPays()
{
    QFETCH(ScriptInputs, in);
    QFETCH(QString, figure);
    QFETCH(QString, sumDeduct);
    QFETCH(QString, apart);
    const bool card = in.rules.isEmpty();
    const InputPart part = card ? InputPart::CardRules : InputPart::Rules;
    // A ladder of bands belongs to the progressive kind; the reached rows of the shared table pass
    // here without a check.
    if (tierKindOf(in, part) != TierKind::Progressive)
        return;
    const TierBands::Ladder l = TierBands::ladder(in, part);
    // Products are summed as integers without rounding. Half a turn at 6 is 5,000 × 60,000 =
    // 300,000,000, and the pay of 3 scaled up is 30,000 × 10,000, the same number.
    std::int64_t sum = 0; // in 1/10^8
    for (const TierBands::Term& t : TierBands::terms(l, *Currency::fromText(figure)))
        sum += t.quantity.raw() * t.value.raw();
    const Currency paid = *Currency::fromText(in.modelType ? apart : sumDeduct);
    QCOMPARE(sum, paid.raw() * Currency::kScale);
}

// The rows include both kinds, both pages and both ways of writing a bound, so the script's text
// has to carry enough to tell them apart again.
void TierBandsTest::readBack()
{
    QFETCH(ScriptInputs, in);
    ScriptGenerator g;
    QCOMPARE(ScriptInputsReader::fromText(g.Generate(in)), in);
}

void TierBandsTest::reachedKindUnchanged()
{
    // The default kind writes what it always wrote; the progressive one only the two rule blocks apart.
    ScriptGenerator g;
    const ScriptInputs worked = testsupport::workedExample();
    QFile file(QStringLiteral(QUANDEL_TEST_DATA_DIR "/worked-example.gbk.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared as bytes in code page 936, so a changed blank or line break in the reached kind's
    // script fails here as well.
    QCOMPARE(ScriptFile::encode(g.Generate(worked), 936), file.readAll());

    ScriptInputs progressive = worked;
    progressive.countKind = progressive.cardKind = TierKind::Progressive;
    const QString script = g.Generate(progressive);
    QVERIFY(script.startsWith(ScriptGenerator::HeadText() + QStringLiteral("\r\n")));
    QVERIFY(script.endsWith(QStringLiteral("\r\n\r\n\r\n") + ScriptGenerator::FootText()));
    const QString body = script.mid(ScriptGenerator::HeadText().size());
    // The worked example pays 5 from turn 10 and 8 from turn 20. The first band takes VarClock - 9
    // turns, so turn 10 counts as one; the second starts from 50, the 10 full turns below it at 5.
    // 25 turns give 50 + 6 × 8 = 98.
    QVERIFY2(body.contains(QStringLiteral("if (VarClock>10-1)and(VarClock<=20-1) then\r\nbegin\r\n"
                                          "  VarSumDeduct := 0 + ( VarClock - 9) * (5);\r\nend\r\n"
                                          "else if (VarClock>20-1) then\r\nbegin\r\n"
                                          "  VarSumDeduct := 50 + ( VarClock - 19) * (8);\r\nend;")),
             qPrintable(body));
    // The card block ends in "+ VarSumDeduct", which keeps the pay already set for turns. Its
    // leading 0 is what full bands below would have paid; there are none.
    QVERIFY2(body.contains(QStringLiteral("if (VarMoney>=1000) then\r\nbegin\r\n"
                                          "   VarSumDeduct  := 0 + ( VarMoney - 1000) * (0.05) +  VarSumDeduct ;\r\n"
                                          "end;")),
             qPrintable(body));
}

// Each row holds a ladder that can't be split into separate bands, with a piece of the message the
// operator should get.
void TierBandsTest::refusesWhatIsNoBand_data()
{
    QTest::addColumn<ScriptInputs>("in");
    QTest::addColumn<QString>("says");
    const TierKind P = TierKind::Progressive;
    // Turn 100 satisfies both <=100 and >=100, so it would have two prices.
    QTest::newRow("count bands overlap")
        << countRules({"(总钟>=1)and(总钟<=100)\\总钟\\6", "(总钟>=100)\\总钟\\8"}, P) << "和第1行的档重叠";
    QTest::newRow("a lower band open above")
        << countRules({"(总钟>=1)\\总钟\\6", "(总钟>=100)\\总钟\\8"}, P) << "和第1行的档重叠";
    // Here the second line is open above from turn 1 and so takes in all of 100 to 199. The
    // overlap must be found whichever line comes first.
    QTest::newRow("an earlier band inside a later one")
        << countRules({"(总钟>=100)and(总钟<200)\\总钟\\8", "(总钟>=1)\\总钟\\6"}, P) << "的档重叠";
    QTest::newRow("equals") << countRules({"(总钟=5)\\总钟\\6"}, P) << "运算符“=”";
    QTest::newRow("part-turn bound") << countRules({"(总钟>=5.5)\\总钟\\6"}, P) << "不是整数";
    // Sharing the single point 1,000 is refused too, although it would change no pay.
    QTest::newRow("card bands share a yuan")
        << cardRules({"(售卡业绩<=1000)\\提成比例\\0.01", "(售卡业绩>=1000)\\提成比例\\0.02"}, P) << "重叠";
    QTest::newRow("rate no number") << cardRules({"(售卡业绩>=1000)\\提成比例\\5%"}, P) << "不是脚本能读的数";
}

void TierBandsTest::refusesWhatIsNoBand()
{
    QFETCH(ScriptInputs, in);
    QFETCH(QString, says);
    ScriptGenerator g;
    try {
        g.Generate(in);
        // QFAIL records the failure and returns; it throws nothing, so the catch below doesn't
        // swallow it.
        QFAIL("generated");
    } catch (const platform::Error& e) {
        QVERIFY2(e.message().contains(says), qPrintable(e.message()));
    }
}

void TierBandsTest::conditionsRoundTrip()
{
    for (const char* c : {"(VarClock>=100)", "(VarClock>=1)and(VarClock<100)", "(VarClock>99)and(VarClock<=199)",
                          "(VarClock<100)"}) {
        const QString condition = QString::fromLatin1(c);
        QCOMPARE(TierBands::ruleCondition(TierBands::scriptCondition(condition)), condition);
    }
    QCOMPARE(TierBands::scriptCondition(u"(VarClock>=1)and(VarClock<100)"),
             QStringLiteral("(VarClock>1-1)and(VarClock<=100-1)"));
}

void TierBandsTest::checks_data()
{
    QTest::addColumn<ScriptInputs>("in");
    // Part 4 is the count lines and 5 the card lines; rows count from 0, so row 1 is the one
    // messages call 第2行, and -1 marks a problem with no row. The words may hold no ASCII ":" or
    // "|", as checks() splits on them; the full-width "：" is fine.
    QTest::addColumn<QString>("expected"); // "E:part:row:words" or "W:…" per problem, joined by "|"; "" for none
    const TierKind P = TierKind::Progressive;
    QTest::newRow("bands that meet") << countRules(kTwoBands, P) << "";
    // Below the lowest band nothing is paid, as in the other kind, and nothing is said.
    QTest::newRow("nothing below the lowest") << countRules(kFromTen, P) << "";
    QTest::newRow("card bands that meet") << cardRules(kCardTwo, P) << "";
    // Two problems on the same row: the hole before the band, and the closed end after it. Their
    // order here is the order in which they must be reported.
    QTest::newRow("count gap and closed top")
        << countRules(kGapAndTop, P) << "W:4:1:第 100–149 钟没有提成（前面各档照付）|W:4:1:第 200 钟起没有提成";
    QTest::newRow("card gap")
        << cardRules(kCardGap, P) << "W:5:1:售卡业绩在 2000 元到 3000 元之间的部分没有提成";
    // Leaving out exactly 2,000 leaves out no amount of money, so no gap is reported. With whole
    // turns the same pair of operators would skip a turn.
    QTest::newRow("a point between strict bounds holds no yuan")
        << cardRules({"(售卡业绩<2000)\\提成比例\\0.1", "(售卡业绩>2000)\\提成比例\\0.2"}, P) << "";
    QTest::newRow("overlap is an error")
        << countRules({"(总钟>=1)and(总钟<=100)\\总钟\\6", "(总钟>=100)\\总钟\\8"}, P)
        << "E:4:1:和第1行的档在第 100 钟重叠：超额累进的每一钟只能属于一档。要分开两行，请把第1行的 <=100 改为 <100";
    // The same lines as above: in the reached kind both tiers holding at 100 is a warning, not an
    // error.
    QTest::newRow("overlap, the other kind warns")
        << countRules({"(总钟>=1)and(总钟<=100)\\总钟\\6", "(总钟>=100)\\总钟\\8"}, TierKind::Reached)
        << "W:4:1:都成立";
    QTest::newRow("a band inside another")
        << cardRules({"(售卡业绩>=0)\\提成比例\\0.01", "(售卡业绩>=100)and(售卡业绩<200)\\提成比例\\0.02"}, P)
        << "E:5:1:整个落在第1行的档里";
    QTest::newRow("an earlier band inside a later one")
        << countRules({"(总钟>=100)and(总钟<200)\\总钟\\8", "(总钟>=1)\\总钟\\6"}, P) << "E:4:1:和第1行的档重叠";
    QTest::newRow("equals") << countRules({"(总钟=5)\\总钟\\6"}, P) << "E:4:0:“>=5”和“<=5”";
    QTest::newRow("part-turn bound") << countRules({"(总钟>=5.5)\\总钟\\6"}, P) << "E:4:0:不是整数";
    ScriptInputs otherType = countRules(kTwoBands, P);
    otherType.typeCal = "点钟";
    QTest::newRow("calculation type differs") << otherType << "E:1:-1:计算参数的钟类要和判断参数相同";
    ScriptInputs otherGoods = countRules(kTwoBands, P);
    otherGoods.goodsCal = {"推拿"};
    QTest::newRow("calculation categories differ") << otherGoods << "E:3:-1:计算参数的小类要和判断参数的相同";
    // The row above keeps its own copy of the inputs, so changing the kind now affects the next
    // row alone.
    otherGoods.countKind = TierKind::Reached;
    QTest::newRow("the other kind warns only") << otherGoods << "W:3:-1:小类却不同";
}

void TierBandsTest::checks()
{
    QFETCH(ScriptInputs, in);
    QFETCH(QString, expected);
    const QList<ScriptChecks::Problem> problems = ScriptChecks::check(in, 936);
    const QStringList want = expected.isEmpty() ? QStringList() : expected.split(u'|');
    QStringList got;
    for (const ScriptChecks::Problem& p : problems)
        got << QStringLiteral("%1:%2:%3: %4")
                   .arg(p.severity == ScriptChecks::Severity::Error ? "E" : "W")
                   .arg(int(p.part))
                   .arg(p.index)
                   .arg(p.message);
    // The number of problems must match exactly, so an extra warning fails even where the expected
    // ones are present. This check also keeps got[i] below within range.
    QVERIFY2(problems.size() == want.size(), qPrintable(got.join(u'\n')));
    for (int i = 0; i < want.size(); ++i) {
        const QStringList w = want[i].split(u':');
        QVERIFY2(got[i].startsWith(w[0] + u':' + w[1] + u':' + w[2] + u':') && got[i].contains(w[3]),
                 qPrintable(got.join(u'\n')));
    }
}

// "arithmetic" is the sum for the kind in use; "kinds" sets it beside the same lines under the
// other kind, or is empty where that kind can't apply.
void TierBandsTest::trial_data()
{
    QTest::addColumn<ScriptInputs>("in");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("arithmetic");
    QTest::addColumn<QString>("kinds");
    const TierKind P = TierKind::Progressive, R = TierKind::Reached;
    QTest::newRow("150 turns") << countRules(kTwoBands, P) << "150" << "99 钟 × 6 + 51 钟 × 8 = 1002"
                               << "钟数阶梯现用“超额累进”：99 钟 × 6 + 51 钟 × 8 = 1002；"
                                  "换成“按达到的档全额计算”：150 钟 × 8 = 1200";
    // The kinds differ by 1 here: the half turn is paid at 8 as part of turn 100, or at 6 because
    // 99.5 is still below 100.
    QTest::newRow("99.5 turns") << countRules(kTwoBands, P) << "99.5" << "99 钟 × 6 + 0.5 钟 × 8 = 598"
                                << "钟数阶梯现用“超额累进”：99 钟 × 6 + 0.5 钟 × 8 = 598；"
                                   "换成“按达到的档全额计算”：99.5 钟 × 6 = 597";
    QTest::newRow("in the gap") << countRules(kGapAndTop, P) << "120" << "99 钟 × 6 = 594"
                                << "钟数阶梯现用“超额累进”：99 钟 × 6 = 594；换成“按达到的档全额计算”：没有符合的档 = 0";
    QTest::newRow("below the lowest") << countRules(kFromTen, P) << "5" << "没有符合的档，提成为 0"
                                      << "钟数阶梯现用“超额累进”：没有符合的档 = 0；换成“按达到的档全额计算”：没有符合的档 = 0";
    QTest::newRow("reached, the other kind beside") << countRules(kTwoBands, R) << "150" << "150 钟 × 8 = 1200"
                                                    << "钟数阶梯现用“按达到的档全额计算”：150 钟 × 8 = 1200；"
                                                       "换成“超额累进”：99 钟 × 6 + 51 钟 × 8 = 1002";
    QTest::newRow("card 12000") << cardRules(kCardTwo, P) << "12000" << "5000 元 × 0.03 + 2000 元 × 0.05 = 250"
                                << "售卡阶梯现用“超额累进”：5000 元 × 0.03 + 2000 元 × 0.05 = 250；"
                                   "换成“按达到的档全额计算”：12000 元 × 0.05 = 600";
    ScriptInputs sidesDiffer = countRules(kTwoBands, R);
    sidesDiffer.goodsCal = {"推拿"}; // the other kind can't apply: nothing to set beside
    QTest::newRow("reached, sides differ") << sidesDiffer << "150" << "没有符合的档，提成为 0" << "";
    // Counted apart, the arithmetic names the result it belongs to (点钟提成), while the comparison of
    // kinds does without that label.
    QTest::newRow("card apart") << cardRules(kCardTwo, P, true) << "6000" << "点钟提成 1000 元 × 0.03 = 30"
                                << "售卡阶梯现用“超额累进”：1000 元 × 0.03 = 30；换成“按达到的档全额计算”：6000 元 × 0.03 = 180";
}

void TierBandsTest::trial()
{
    QFETCH(ScriptInputs, in);
    QFETCH(QString, figure);
    QFETCH(QString, arithmetic);
    QFETCH(QString, kinds);
    TrialCalculation t(936);
    t.setFigure(in.rules.isEmpty() ? RuleLines::cardSaleField() : kTurns, figure);
    const TrialCalculation::Result r = t.calculate(in, ScriptGenerator());
    QVERIFY2(r.calculated, qPrintable(r.failure));
    QCOMPARE(r.arithmetic, arithmetic);
    QCOMPARE(r.kinds, kinds);
}

void TierBandsTest::sentences()
{
    const ScriptInputs bands = countRules(kTwoBands, TierKind::Progressive);
    QCOMPARE(RuleSentence::countTier(bands, 0), QStringLiteral("第 1–99 钟：每钟 6 元"));
    QCOMPARE(RuleSentence::countTier(bands, 1), QStringLiteral("第 100 钟起：每钟 8 元"));
    // A band whose bounds meet holds a single turn and is worded as one, not as 5–5.
    ScriptInputs requested{"点钟", "点钟", {"足疗"}, {"足疗"}, {"(点钟>=5)and(点钟<=5)\\点钟\\3"}, {}, false};
    requested.countKind = TierKind::Progressive;
    QCOMPARE(RuleSentence::countTier(requested, 0), QStringLiteral("点钟第 5 钟：每个点钟 3 元"));
    const ScriptInputs card = cardRules(kCardTwo, TierKind::Progressive);
    QCOMPARE(RuleSentence::cardTier(card, 0), QStringLiteral("售卡业绩 5000 元到 10000 元之间的部分：按 3% 提成"));
    QCOMPARE(RuleSentence::cardTier(card, 1), QStringLiteral("售卡业绩超过 10000 元的部分：按 5% 提成"));
    const ScriptInputs below = cardRules(kCardOpenBelow, TierKind::Progressive);
    QCOMPARE(RuleSentence::cardTier(below, 0), QStringLiteral("售卡业绩 5000 元以内的部分：按 1% 提成"));
    // The other kind keeps its words.
    QCOMPARE(RuleSentence::countTier(countRules(kTwoBands, TierKind::Reached), 1),
             QStringLiteral("总钟 100 钟及以上：每钟 8 元"));

    // The sheet says which kind applies, with the difference on the operator's own tiers.
    ScriptInputs both = bands;
    // The lines are set without a kind, so the card page stays at the default, reached, while the
    // counts are progressive. That is why the sheet's two examples below compare in opposite
    // directions.
    both.cardRules = kCardTwo;
    const QString sheet = RuleSheet::of(both, QDate(2027, 1, 3), 936).text();
    QVERIFY2(sheet.contains(QStringLiteral("1. 第 1–99 钟：每钟 6 元\n2. 第 100 钟起：每钟 8 元")), qPrintable(sheet));
    QVERIFY2(sheet.contains(QStringLiteral("例如 150 钟：现用“超额累进”：99 钟 × 6 + 51 钟 × 8 = 1002；"
                                           "换成“按达到的档全额计算”：150 钟 × 8 = 1200")),
             qPrintable(sheet));
    QVERIFY2(sheet.contains(QStringLiteral("例如 15000 元：现用“按达到的档全额计算”：15000 元 × 0.05 = 750；"
                                           "换成“超额累进”：5000 元 × 0.03 + 5000 元 × 0.05 = 400")),
             qPrintable(sheet));
}

void TierBandsTest::staffTable()
{
    // Payday under 超额累进 beside the same tiers in force in the other kind, the script in force read back
    // from its file's text.
    const ScriptInputs bands = countRules(kGapAndTop, TierKind::Progressive);
    // Same lines, other kind: differences between the two pay columns come from the kind alone.
    ScriptInputs reached = bands;
    reached.countKind = TierKind::Reached;
    const StaffFigures f = StaffFigures::fromBytes(
        QByteArray("\xEF\xBB\xBF") + QStringLiteral("工号,足疗|次数\n1,99.5\n2,120\n3,150\n4,250\n").toUtf8(), 936);
    const StaffScript now = StaffScript::fromInputs(bands, 936);
    ScriptGenerator g;
    const StaffScript old = StaffScript::fromText(g.Generate(reached));
    // Inputs are present when the text was recognised as the builder's own, which lets the tiers
    // be named in words instead of by place.
    QVERIFY(old.inputs);
    const StaffTable t = StaffTable::build(f, now, &old);
    // Returns a copy of the column. A missing header ends the run through qFatal, which doesn't
    // return, so no value is needed after the loop.
    const auto column = [&](const QString& header) {
        for (const StaffTable::Column& c : t.columns())
            if (c.header == header)
                return c;
        qFatal("no column %s", qPrintable(header));
    };
    QStringList pay, tiers, before;
    for (const StaffTable::Row& r : t.rows()) {
        pay << t.cellText(r, column(StaffTable::newHeader()));
        before << t.cellText(r, column(StaffTable::oldHeader()));
        tiers << t.cellText(r, column(StaffTable::tierHeader()));
    }
    // 150 pays 594 + 1 × 8 = 602. 250 is past the closed top and keeps both full bands, 594 + 50 ×
    // 8 = 994, where the reached kind pays 0.
    QCOMPARE(pay, (QStringList{"594.0000", "594.0000", "602.0000", "994.0000"}));
    QCOMPARE(before, (QStringList{"597.0000", "0.0000", "1200.0000", "0.0000"}));
    // 99.5: the half turn is turn 100's, in the gap.
    QCOMPARE(tiers, (QStringList{"钟数阶梯：不在任何一档里，只付下面已满的各档", "钟数阶梯：不在任何一档里，只付下面已满的各档",
                                 "钟数阶梯第2行：第 150–199 钟：每钟 8 元",
                                 "钟数阶梯：不在任何一档里，只付下面已满的各档"}));
}

namespace {

// Whether number n satisfies "op bound".
bool holds(std::int64_t n, const QString& op, std::int64_t bound)
{
    // An operator other than the first three is treated as "<=".
    return op == u">" ? n > bound : op == u">=" ? n >= bound : op == u"<" ? n < bound : n <= bound;
}

struct Bound {
    QString op; // empty: no bound on that side
    std::int64_t number = 0; // whole turns, or 1/100 of a yuan
    explicit operator bool() const { return !op.isEmpty(); }
    // Lets a bound be used like an optional, tested first and then read with "->", though the
    // value is always there.
    const Bound* operator->() const { return this; }
};
struct RandomBand {
    Bound lower, upper;
    // On the card page a whole percent from 1 to 9, otherwise hundredths of a yuan: 650 is 6.50
    // per turn.
    std::int64_t value = 0; // 1/100 of a yuan per turn, or a percent
};

} // namespace

// Ladders made at random on both pages, their pay worked out independently: counts turn by turn (each whole
// turn at the band its number falls in, the part-turn at the next turn's), turnover as the sum of each
// band's part between its bounds. The script must pay exactly that, and read back into the same inputs.
void TierBandsTest::randomLaddersAgainstTurnByTurn()
{
    // The fixed seed gives the same ladders on each run, so a failure can be repeated. Adding or
    // removing a draw changes all ladders after it.
    QRandomGenerator r(3131);
    // Currency's raw unit is 1/10000, so hundredths are multiplied by 100: 1250 becomes 125000
    // raw, which prints as 12.5.
    const auto text = [](std::int64_t hundredths) { return Currency::fromRaw(hundredths * 100).toString(); };
    for (int round = 0; round < 60; ++round) {
        const bool card = round % 2 == 1;
        QList<RandomBand> bands;
        // The point where the next band starts: cents on the card page, a turn's number on the
        // count page. It only moves up, so the bands come out in order and apart.
        std::int64_t at = card ? 100 * std::int64_t(r.bounded(50)) : 1 + std::int64_t(r.bounded(10));
        const int n = 1 + int(r.bounded(4));
        bool shared = false; // the yuan at the start is the last band's: this one must start above it
        for (int i = 0; i < n; ++i) {
            RandomBand b;
            b.value = card ? 1 + std::int64_t(r.bounded(9)) : 100 * (1 + std::int64_t(r.bounded(20))) + 50 * std::int64_t(r.bounded(2));
            const bool strict = shared || r.bounded(2);
            // The first band alone may go without a lower bound; a later one would cover those
            // before it. For counts the strict form names the turn before: a start at turn 10 is
            // ">9" or ">=10".
            if (i > 0 || r.bounded(3) != 0)
                b.lower = card ? Bound{strict ? ">" : ">=", at} : Bound{strict ? ">" : ">=", strict ? at - 1 : at};
            const std::int64_t width = card ? 100 * (1 + std::int64_t(r.bounded(40))) + std::int64_t(r.bounded(100))
                                            : 1 + std::int64_t(r.bounded(30));
            const std::int64_t end = at + width; // the next band's start
            // Just the last band may stay open above, or it would overlap its successor.
            if (i + 1 < n || r.bounded(2)) {
                const bool below = r.bounded(2);
                // For counts both forms end at the same turn: "<20" or "<=19". For money the
                // number stays and only the operator changes, since there is no next lower amount
                // to name.
                b.upper = card ? Bound{below ? "<" : "<=", end} : Bound{below ? "<" : "<=", below ? end : end - 1};
            }
            bands << b;
            const std::int64_t gap = r.bounded(3) == 0 ? (card ? 100 * std::int64_t(r.bounded(10)) : std::int64_t(r.bounded(6))) : 0;
            // After "<=20" with no gap, the next band must begin ">20": with ">=20" both would
            // hold the yuan at 20 and the generator would refuse the ladder.
            shared = card && gap == 0 && b.upper && b.upper->op == u"<=";
            at = end + gap;
        }
        QStringList lines;
        const QString subject = card ? RuleLines::cardSalePlaceholder() : QStringLiteral("总钟");
        for (const RandomBand& b : bands) {
            QList<RuleLines::Comparison> cs;
            for (const Bound& bound : {b.lower, b.upper})
                if (bound)
                    cs.append({subject, bound->op, card ? text(bound->number) : QString::number(bound->number)});
            // A lone band can come out with no bounds at all, and a line needs a condition. ">=0"
            // says the same for figures that are never negative.
            if (cs.isEmpty())
                cs.append({subject, QStringLiteral(">="), QStringLiteral("0")});
            // A rate of b.value percent, 0.0v.
            lines << RuleLines::line(RuleLines::condition(cs), card ? RuleLines::rateLabel() : QStringLiteral("总钟"),
                                     card ? QStringLiteral("0.0%1").arg(b.value) : text(b.value));
        }
        // Shuffle the order of entry: the bands don't depend on it.
        for (int i = int(lines.size()) - 1; i > 0; --i) {
            // Each place from the end swaps with one at or before it. Lines and bands take the
            // same swaps, so index k means the same band in both.
            const int j = int(r.bounded(i + 1));
            lines.swapItemsAt(i, j);
            bands.swapItemsAt(i, j);
        }
        const ScriptInputs in = card ? cardRules(lines, TierKind::Progressive, r.bounded(2))
                                     : countRules(lines, TierKind::Progressive);
        ScriptGenerator g;
        const QString script = g.Generate(in);
        QCOMPARE(ScriptInputsReader::fromText(script), in);
        const auto program = ScriptReader::read(script);
        QVERIFY(program);

        for (int k = 0; k < 12; ++k) {
            // A figure in hundredths: counts whole or with a half, turnover to the cent.
            const std::int64_t top = card ? at + 2000 : (at + 5) * 100;
            std::int64_t f = std::int64_t(r.bounded(quint64(top)));
            // Rounds a count down to a half turn: 163 hundredths become 150.
            if (!card)
                f = f / 50 * 50;
            // The first four figures go through the bands' lower bounds, starting over when there
            // are fewer bands; a band open below gives 0.
            if (k < 4) // at the bounds themselves
                f = card ? (bands[k % bands.size()].lower ? bands[k % bands.size()].lower->number : 0)
                         : (bands[k % bands.size()].lower ? bands[k % bands.size()].lower->number * 100 : 0);
            std::int64_t expected = 0; // in 1/10000 of a yuan
            if (card) {
                // Operators are ignored here: whether the bound itself belongs to the band moves
                // no money. A band the figure hasn't reached has hi at or below lo and adds
                // nothing.
                for (const RandomBand& b : bands) {
                    const std::int64_t lo = b.lower ? b.lower->number : 0;
                    const std::int64_t hi = b.upper ? std::min(b.upper->number, f) : f;
                    if (hi > lo)
                        expected += (hi - lo) * b.value; // cents × 0.0v = 1/10000
                }
            } else {
                // Bands never overlap, so the first match is the sole one, and the shuffled order
                // doesn't matter. A turn in a gap is worth 0.
                const auto valueOf = [&](std::int64_t turn) -> std::int64_t {
                    for (const RandomBand& b : bands)
                        if ((!b.lower || holds(turn, b.lower->op, b.lower->number)) &&
                            (!b.upper || holds(turn, b.upper->op, b.upper->number)))
                            return b.value; // hundredths of a yuan
                    return 0;
                };
                // Counts each full turn by its own number, with none of the running totals the
                // script uses. Hundredths × 100 gives 1/10000 of a yuan.
                for (std::int64_t t = 1; t * 100 <= f; ++t)
                    expected += valueOf(t) * 100;
                // The rest belongs to the turn just begun: at 99.5 that is turn 100. Half a turn
                // at 6.50 is 650 × 50 = 32500, or 3.25 yuan.
                if (f % 100 != 0)
                    expected += valueOf(f / 100 + 1) * (f % 100);
            }
            const QString field = card ? RuleLines::cardSaleField() : kTurns;
            const Evaluation e = ScriptEvaluator::run(*program, {{field, Currency::fromRaw(f * 100)}});
            // modelType is drawn for card ladders alone; count ladders keep it false and are paid
            // in sumDeduct.
            const Currency paid = in.modelType ? e.deductNamedClock : e.sumDeduct;
            QVERIFY2(paid.raw() == expected,
                     qPrintable(QStringLiteral("%1 at %2: script %3, by hand %4")
                                    .arg(lines.join(u' '), Currency::fromRaw(f * 100).toString(), paid.toString(),
                                         Currency::fromRaw(expected).toString())));
        }
    }
}

// Runs the tests without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TierBandsTest)
#include "TierBandsTest.moc"
