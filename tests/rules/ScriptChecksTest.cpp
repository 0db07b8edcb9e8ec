/*
 * Hands ScriptInputs to ScriptChecks::check and searches the returned problems for one with the
 * expected place and phrases. The with… helpers copy the worked example and alter one thing, so a
 * row shows a single deviation from inputs that pass. faults() goes on to
 * ScriptFile::writeChecked, where errors must stop the writing and warnings must not.
 * tierWarnings() applies the mend that a problem offers and checks again, expecting an empty list.
 * The mend functions have tables of their own, and the numbers and operators they return are put
 * back through check.
 */
#include "rules/ScriptChecks.h"
#include "rules/RuleLines.h"
#include "rules/ScriptFile.h"
#include "rules/ScriptGenerator.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/WorkedExample.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using ScriptChecks::Severity;

namespace {

// Built once, before main() runs, and const: the helpers edit copies, so no row can influence
// another.
const ScriptInputs kWorkedExample = testsupport::workedExample();

// The rate goes into the line exactly as given, without the mending that EntryMends does on entry;
// otherwise texts such as ".5" would never reach the checks.
ScriptInputs withCardRate(const QString& rate)
{
    ScriptInputs in = kWorkedExample;
    in.cardRules = {"(售卡业绩>=1000)\\提成比例\\" + rate};
    return in;
}

// The line is joined by hand around a bound of 10, so any text can stand where the operator
// belongs: " " gives (总钟 10).
ScriptInputs withOperator(const QString& op)
{
    ScriptInputs in = kWorkedExample;
    in.rules = {"(总钟" + op + "10)\\总钟\\5"};
    return in;
}

ScriptInputs withRules(const QStringList& rules)
{
    ScriptInputs in = kWorkedExample;
    in.rules = rules;
    return in;
}

ScriptInputs withCardRules(const QStringList& rules)
{
    ScriptInputs in = kWorkedExample;
    in.cardRules = rules;
    return in;
}

// Takes a plain function pointer, so the lambdas passed here can't capture anything.
ScriptInputs with(void (*change)(ScriptInputs&))
{
    ScriptInputs in = kWorkedExample;
    change(in);
    return in;
}

// Lists all problems for the message of a failed test. The index is printed from 0, although the
// problem texts count rows from 1.
QString describe(const QList<ScriptChecks::Problem>& problems)
{
    QStringList l;
    for (const auto& p : problems)
        l << QStringLiteral("%1 %2/%3: %4")
                 .arg(p.severity == Severity::Error ? "error" : "warning")
                 .arg(int(p.part))
                 .arg(p.index)
                 .arg(p.message);
    return l.join(u'\n');
}

} // namespace

// These declarations have to stand at global scope and before the first addColumn or QFETCH that
// uses the types.
Q_DECLARE_METATYPE(ScriptInputs)
Q_DECLARE_METATYPE(Severity)
Q_DECLARE_METATYPE(InputPart)

// One row for each class of fault: refused before anything is written, warned, or mended.
class ScriptChecksTest : public QObject {
    Q_OBJECT
private slots:
    void faults_data();
    void faults();
    void tierWarnings_data();
    void tierWarnings();
    void validInputsPass_data();
    void validInputsPass();
    void mendNumber_data();
    void mendNumber();
    void mendOperator_data();
    void mendOperator();
    void mendCategory();
    void refusalKeepsGeneratorState();
};

void ScriptChecksTest::faults_data()
{
    QTest::addColumn<ScriptInputs>("in");
    QTest::addColumn<Severity>("severity");
    QTest::addColumn<InputPart>("part");
    // Zero-based place in the list of that part, or -1 where the problem concerns a selector or
    // the part as a whole. Index 0 therefore goes with 第1行 in the message.
    QTest::addColumn<int>("index");
    // All phrases of a row must occur in the message of one and the same problem.
    QTest::addColumn<QStringList>("says");

    const auto E = Severity::Error;
    const auto W = Severity::Warning;
    // Rates that are no number of the script: refused, with the mend where it is certain.
    QTest::newRow("rate .5") << withCardRate(".5") << E << InputPart::CardRules << 0
                             << QStringList{"售卡阶梯规则第1行", "“.5”", "应写作“0.5”"};
    QTest::newRow("rate 5.") << withCardRate("5.") << E << InputPart::CardRules << 0
                             << QStringList{"应写作“5”"};
    // The checks name no replacement for a percentage, since mendNumber gives none. Turning 5%
    // into 0.05 happens on entry, in EntryMends.
    QTest::newRow("rate 5%") << withCardRate("5%") << E << InputPart::CardRules << 0
                             << QStringList{"“5%”不是脚本能读的数", "只能是数字"};
    QTest::newRow("rate 0,05") << withCardRate("0,05") << E << InputPart::CardRules << 0
                               << QStringList{"“0,05”不是脚本能读的数", "只能是数字"};
    QTest::newRow("rate full-width") << withCardRate("０．０５") << E << InputPart::CardRules << 0
                                     << QStringList{"应写作“0.05”"};
    QTest::newRow("rate with ideographic space")
        << withCardRate("0.05　") << E << InputPart::CardRules << 0 << QStringList{"应写作“0.05”"};
    QTest::newRow("rate of blanks") << withCardRate("   ") << E << InputPart::CardRules << 0
                                    << QStringList{"不是脚本能读的数"};
    // Operators typed by hand.
    QTest::newRow("operator ≥") << withOperator("≥") << E << InputPart::Rules << 0
                                << QStringList{"钟数阶梯规则第1行", "运算符“≥”", "应写作“>=”"};
    QTest::newRow("operator ＞") << withOperator("＞") << E << InputPart::Rules << 0
                                 << QStringList{"应写作“>”"};
    QTest::newRow("operator ＜") << withOperator("＜") << E << InputPart::Rules << 0
                                 << QStringList{"应写作“<”"};
    QTest::newRow("operator =>") << withOperator("=>") << E << InputPart::Rules << 0
                                 << QStringList{"应写作“>=”"};
    QTest::newRow("operator 》") << withOperator("》") << E << InputPart::Rules << 0
                                 << QStringList{"运算符“》”", "从下拉列表选运算符"};
    // A blank in the operator's place is reported as a missing operator, not quoted as an unknown
    // one.
    QTest::newRow("operator of blanks")
        << withOperator(" ") << E << InputPart::Rules << 0 << QStringList{"缺少运算符"};
    // The judging type changed after the tiers were entered.
    QTest::newRow("tiers of another type")
        << with([](ScriptInputs& in) { in.type = "点钟"; }) << E << InputPart::Rules << 1
        << QStringList{"按“总钟”判断，判断参数现在却是“点钟”"};
    // Selector texts that name no turn type.
    QTest::newRow("judging type with a blank")
        << with([](ScriptInputs& in) { in.type = "总钟 "; }) << E << InputPart::Type << -1
        << QStringList{"判断参数的钟类“总钟 ”", "下拉列表"};
    QTest::newRow("judging type 全部")
        << with([](ScriptInputs& in) { in.type = "全部"; }) << E << InputPart::Type << -1
        << QStringList{"“全部”不是“总钟”“点钟”“加钟”之一"};
    QTest::newRow("empty calculation type") << with([](ScriptInputs& in) { in.typeCal = ""; }) << E
                                            << InputPart::TypeCal << -1 << QStringList{"计算参数的钟类“”"};
    // Categories the host can't find.
    QTest::newRow("empty category") << with([](ScriptInputs& in) {
        in.goodsIF = {"足疗", ""};
    }) << E << InputPart::GoodsIF << 1
                                    << QStringList{"判断参数的小类第2项", "是空的"};
    // The checks don't trim: the name is refused as it stands and the message gives the trimmed
    // name to add in its place.
    QTest::newRow("category with a trailing blank")
        << with([](ScriptInputs& in) { in.goodsCal = {"足疗 "}; }) << E << InputPart::GoodsCal << 0
        << QStringList{"计算参数的小类第1项“足疗 ”", "再加入“足疗”"};
    QTest::newRow("category the code page can't hold")
        << with([](ScriptInputs& in) { in.goodsIF = {"🌸SPA"}; }) << E << InputPart::GoodsIF << 0
        << QStringList{"代码页936写不下的字符“🌸”"};
    // The first two names can be written in code page 936, so the search must go on to the third:
    // index 2, 第3项.
    QTest::newRow("category the code page can't hold, after one it can")
        << with([](ScriptInputs& in) {
               in.goodsCal = {"足疗", "推拿", "按摩🌸"};
           })
        << E << InputPart::GoodsCal << 2
        << QStringList{"计算参数的小类第3项“按摩🌸”", "代码页936写不下的字符“🌸”"};
    // Numbers beyond the Currency range (the digits-only fields take any length).
    QTest::newRow("bound beyond Currency")
        << withRules({"(总钟>=99999999999999999999)\\总钟\\5"}) << E << InputPart::Rules << 0
        << QStringList{"界限“99999999999999999999”超出脚本 Currency 的范围"};
    QTest::newRow("amount beyond Currency") << withRules({"(总钟>=1)\\总钟\\922337203685478"}) << E
                                            << InputPart::Rules << 0 << QStringList{"增加的金额", "超出"};
    // Backslashes split a line into condition, type and amount; the extra one inside 总钟 makes four
    // parts.
    QTest::newRow("a backslash typed into a field")
        << withRules({"(总钟>=1)\\总\\钟\\5"}) << E << InputPart::Rules << 0 << QStringList{"三段"};

    // Scripts that run but likely pay other than meant.
    QTest::newRow("empty category, no count tiers to write it")
        << ScriptInputs{"总钟", "总钟", {"足疗", ""}, {}, {}, {"(售卡业绩>=0)\\提成比例\\0.05"}, false} << W
        << InputPart::GoodsIF << 1 << QStringList{"判断参数的小类第2项", "是空的", "现在没有钟数阶梯规则"};
    // The same name is an error when count tiers use it. Here there are none, so it drops to a
    // warning, and faults() then expects the script to be written in code page 936 all the same.
    QTest::newRow("category beyond the code page, no count tiers")
        << ScriptInputs{"总钟", "总钟", {}, {"🌸SPA"}, {}, {}, false} << W << InputPart::GoodsCal << 0
        << QStringList{"代码页936写不下的字符“🌸”", "暂不影响提成"};
    // 20 turns satisfy both lines and the first one wins, paying 5 and not 8. The problem is
    // placed on the second line, whose >=20 loses, while the suggested edit is for the first.
    QTest::newRow("boundary overlap, the box at 生成阶梯")
        << withRules({"(总钟>=2)and(总钟<=20)\\总钟\\5", "(总钟>=20)\\总钟\\8"}) << W << InputPart::Rules << 1
        << QStringList{"在总钟为20时都成立", "把第1行的 <=20 改为 <20"};
    // Judging and calculation use the same turn type and so share one sum. With different
    // categories one side has to lose, here the judging side, and the problem belongs to no single
    // item.
    QTest::newRow("same type, different categories")
        << with([](ScriptInputs& in) { in.goodsCal = {"推拿"}; }) << W << InputPart::GoodsCal << -1
        << QStringList{"都是“总钟”", "按计算参数的小类（推拿）的钟数算",
                       "判断参数的小类（足疗）的钟数不起作用"};
    // The repeat carries the problem, not the first occurrence: index 2 is 第3项, and the message
    // points back to 第1项.
    QTest::newRow("a category twice") << with([](ScriptInputs& in) {
        in.goodsIF = {"足疗", "推拿", "足疗"};
    }) << W << InputPart::GoodsIF << 2 << QStringList{"第3项“足疗”和第1项相同", "两次"};
    // Whoever reaches 20 turns has also reached 10, so the first line always takes them and the 8
    // is never paid. The narrower tier would have to come first.
    QTest::newRow("a tier that never applies")
        << withRules({"(总钟>=10)\\总钟\\5", "(总钟>=20)\\总钟\\8"}) << W << InputPart::Rules << 1
        << QStringList{"钟数阶梯规则第2行", "永远用不上", "前面第1行"};
    QTest::newRow("contradictory bounds") << withRules({"(总钟>=20)and(总钟<20)\\总钟\\5"}) << W
                                          << InputPart::Rules << 0 << QStringList{"互相矛盾"};
    // The first line stops below 20 and the second begins above it, so exactly 20 turns match
    // neither.
    QTest::newRow("a gap between tiers")
        << withRules({"(总钟>=10)and(总钟<20)\\总钟\\5", "(总钟>20)\\总钟\\8"}) << W << InputPart::Rules << 1
        << QStringList{"和第1行之间有空档：总钟为20时没有提成"};
    // Turnover can have decimals: 1999.5 lies above the first tier and below the second. For whole
    // turns 1999 and 2000 would be neighbours.
    QTest::newRow("a gap of turnover")
        << withCardRules(
               {"(售卡业绩>=1000)and(售卡业绩<=1999)\\提成比例\\0.05", "(售卡业绩>=2000)\\提成比例\\0.08"})
        << W << InputPart::CardRules << 1 << QStringList{"售卡业绩大于1999且小于2000时没有提成"};
    // The rate is a fraction, so 10 stands for 1000%. It is still a number that the script can
    // read, hence a warning.
    QTest::newRow("card-sale rate above 1")
        << withCardRate("10") << W << InputPart::CardRules << 0 << QStringList{"提成比例“10”大于1", "0.05"};
    // Currency keeps four decimals, so the fifth is lost; the message names the 0.1234 that
    // remains.
    QTest::newRow("more than four decimals")
        << withCardRate("0.12345") << W << InputPart::CardRules << 0 << QStringList{"超过四位小数", "0.1234"};
}

void ScriptChecksTest::faults()
{
    QFETCH(ScriptInputs, in);
    QFETCH(Severity, severity);
    QFETCH(InputPart, part);
    QFETCH(int, index);
    QFETCH(QStringList, says);

    const auto problems = ScriptChecks::check(in, 936);
    // Severity, part, index and phrases must meet in a single problem. Others may stand beside it.
    const auto match = std::find_if(problems.begin(), problems.end(), [&](const ScriptChecks::Problem& p) {
        return p.severity == severity && p.part == part && p.index == index &&
               std::all_of(says.begin(), says.end(), [&](const QString& s) { return p.message.contains(s); });
    });
    QVERIFY2(match != problems.end(), qPrintable(describe(problems)));
    // This looks at the whole list, so a row that expects a warning also fails if some error turns
    // up next to it.
    QCOMPARE(ScriptChecks::hasErrors(problems), severity == Severity::Error);

    // Generation refuses on errors: nothing written, the earlier file stays, the message names the entry,
    // and the folder is as it was (the new file written meanwhile gone).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("阶梯.txt"));
    // Gives the refusal something to lose: the bytes "earlier" must survive an error and be
    // replaced after a warning.
    ScriptFile::write(path, QStringLiteral("earlier"), 936);
    // A function, because the folder is read once before the attempt and once after. Hidden and
    // system entries are included so that a leftover temporary file shows up.
    const auto entries = [&] {
        return QDir(dir.path())
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const QFileInfoList earlierEntries = entries();
    ScriptGenerator g;
    const auto error = testsupport::errorOf([&] { ScriptFile::writeChecked(g, in, path, 936); });
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (severity == Severity::Error) {
        QVERIFY(error);
        // The error has to contain the complete text of the problem found above, so the operator
        // reads the same words in both places.
        QVERIFY2(error->contains(match->message), qPrintable(*error));
        QVERIFY(error->contains(QStringLiteral("没有生成")));
        QCOMPARE(file.readAll(), QByteArray("earlier"));
        const QFileInfoList now = entries();
        // QCOMPARE leaves the function on a mismatch, so the loop below can't index earlierEntries
        // past its end.
        QCOMPARE(now.size(), earlierEntries.size());
        for (qsizetype i = 0; i < now.size(); ++i) {
            QCOMPARE(now[i].fileName(), earlierEntries[i].fileName());
            QCOMPARE(now[i].size(), earlierEntries[i].size());
            // The time matters as well: a file written anew with the same bytes would pass the
            // checks of content and size.
            QCOMPARE(now[i].lastModified(), earlierEntries[i].lastModified());
        }
    } else {
        QVERIFY2(!error, qPrintable(error.value_or(QString())));
        // g has already run and keeps state between runs, so the expected text comes from a
        // generator of its own.
        ScriptGenerator fresh;
        QCOMPARE(file.readAll(), ScriptFile::encode(fresh.Generate(in), 936));
    }
}

// Tiers that the script runs but that pay other than they read: each warned, with the values concerned, the
// tier that wins and the edit that separates them; where one edit mends it, that edit, which leaves no
// problem behind.
void ScriptChecksTest::tierWarnings_data()
{
    QTest::addColumn<ScriptInputs>("in");
    QTest::addColumn<InputPart>("part");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("says");
    // The row to edit, which may differ from the index of the problem: in the first row the
    // problem is at 1 and its mend at 0. It is -1 too where the message suggests edits but leaves
    // the choice to the operator.
    QTest::addColumn<int>("mendRow"); // -1: no mend
    QTest::addColumn<QString>("mended");

    const auto R = InputPart::Rules;
    const auto C = InputPart::CardRules;
    // clang-format off
    QTest::newRow("counts meet at one value")
        << withRules({"(总钟>=2)and(总钟<=20)\\总钟\\5", "(总钟>=20)and(总钟<=50)\\总钟\\8", "(总钟>50)\\总钟\\9"})
        << R << 1 << QStringList{"钟数阶梯规则第2行“(总钟>=20)and(总钟<=50)\\总钟\\8”", "在总钟为20时都成立",
                                 "脚本只用前面的第1行", "第2行的 >=20 在这时用不上", "把第1行的 <=20 改为 <20",
                                 "把第2行的 >=20 改为 >20"}
        << 0 << "(总钟>=2)and(总钟<20)\\总钟\\5";
    // Types and rules change together. With the rules still on 总钟 the row would raise an error,
    // which tierWarnings() does not allow.
    QTest::newRow("point clocks meet at 15") << with([](ScriptInputs& in) {
        in.type = in.typeCal = "点钟";
        in.rules = {"(点钟>=5)and(点钟<=15)\\点钟\\12", "(点钟>=15)\\点钟\\15"};
    }) << R << 1 << QStringList{"在点钟为15时都成立", "把第1行的 <=15 改为 <15", "把第2行的 >=15 改为 >15"}
        << 0 << "(点钟>=5)and(点钟<15)\\点钟\\12";
    // The shared stretch runs from 20 to below 20.5, and 20 is the only whole count in it. So it
    // is treated as a single shared value, and <20.5 shrinks to <20.
    QTest::newRow("whole turns meet though the bounds don't")
        << withRules({"(总钟>=10)and(总钟<20.5)\\总钟\\5", "(总钟>=20)\\总钟\\8"})
        << R << 1 << QStringList{"在总钟为20时都成立", "把第1行的 <20.5 改为 <20"}
        << 0 << "(总钟>=10)and(总钟<20)\\总钟\\5";
    // The higher tier comes first and already wins at 20, so the mend goes to the second line. It
    // takes away a bound that had no effect: 20 turns pay 8 before and after.
    QTest::newRow("higher tier listed first")
        << withRules({"(总钟>=20)\\总钟\\8", "(总钟>=10)and(总钟<=20)\\总钟\\5"})
        << R << 1 << QStringList{"和第1行在总钟为20时都成立", "第2行的 <=20 在这时用不上",
                                 "把第2行的 <=20 改为 <20", "把第1行的 >=20 改为 >20"}
        << 1 << "(总钟>=10)and(总钟<20)\\总钟\\5";
    QTest::newRow("turnover meets at one value")
        << withCardRules({"(售卡业绩>=2000)and(售卡业绩<=10000)\\提成比例\\0.05", "(售卡业绩>=10000)\\提成比例\\0.08"})
        << C << 1 << QStringList{"售卡阶梯规则第2行", "在售卡业绩为10000时都成立", "把第1行的 <=10000 改为 <10000"}
        << 0 << "(售卡业绩>=2000)and(售卡业绩<10000)\\提成比例\\0.05";
    QTest::newRow("turnover meets at a value with decimals")
        << withCardRules({"(售卡业绩<=999.5)\\提成比例\\0.01", "(售卡业绩>=999.5)\\提成比例\\0.02"})
        << C << 1 << QStringList{"在售卡业绩为999.5时都成立", "把第1行的 <=999.5 改为 <999.5"}
        << 0 << "(售卡业绩<999.5)\\提成比例\\0.01";
    // Every turnover above 2000 up to 10000 fits both lines. Either tier could be the one meant,
    // so both edits are put into words and no mend is offered. The next row does the same for 20
    // to 30 turns.
    QTest::newRow("turnover shared widely")
        << withCardRules({"(售卡业绩>2000)\\提成比例\\0.05", "(售卡业绩<=10000)\\提成比例\\0.03"})
        << C << 1 << QStringList{"在售卡业绩大于2000且小于或等于10000时都成立", "脚本只用前面的第1行",
                                 "第2行的 <=10000 在这时用不上", "把第2行的 <=10000 改为 <=2000",
                                 "把第1行的 >2000 改为 >10000"}
        << -1 << "";
    QTest::newRow("counts shared widely")
        << withRules({"(总钟>=10)and(总钟<=30)\\总钟\\5", "(总钟>=20)\\总钟\\8"})
        << R << 1 << QStringList{"在总钟为20到30时都成立", "把第1行的 <=30 改为 <20", "把第2行的 >=20 改为 >30"}
        << -1 << "";
    // Past the upper bound of the highest tier the pay falls to nothing, from 61 turns on. The
    // mend drops that bound and leaves (总钟>=20).
    QTest::newRow("top closed at <=60")
        << withRules({"(总钟>=0)and(总钟<20)\\总钟\\5", "(总钟>=20)and(总钟<=60)\\总钟\\8"})
        << R << 1 << QStringList{"钟数阶梯规则第2行", "是最高的一档：总钟 61 钟及以上没有提成",
                                 "把第2行的 <=60 去掉", "本意如此就不用改"}
        << 1 << "(总钟>=20)\\总钟\\8";
    // <60.5 still admits 60, so the first whole count without pay is 61.
    QTest::newRow("top closed below a half turn")
        << withRules({"(总钟>=0)and(总钟<60.5)\\总钟\\5"})
        << R << 0 << QStringList{"总钟 61 钟及以上没有提成", "把第1行的 <60.5 去掉"}
        << 0 << "(总钟>=0)\\总钟\\5";
    // The highest tier is found by its bounds, not by its place in the list, so the problem lands
    // on index 0.
    QTest::newRow("top closed, highest tier listed first")
        << withRules({"(总钟>=20)and(总钟<=60)\\总钟\\8", "(总钟>=0)and(总钟<20)\\总钟\\5"})
        << R << 0 << QStringList{"钟数阶梯规则第1行", "总钟 61 钟及以上没有提成"}
        << 0 << "(总钟>=20)\\总钟\\8";
    // <=60 is the sole bound of this tier. Taking it away would leave no condition, so the message
    // asks for a further tier and there is no mend.
    QTest::newRow("top closed by the one bound")
        << withRules({"(总钟<=60)\\总钟\\5"})
        << R << 0 << QStringList{"总钟 61 钟及以上没有提成", "请再加入一档"} << -1 << "";
    // <8000 shuts out 8000 itself, so the unpaid range is worded as 8000 and above. In the next
    // row <=8000.5 includes its bound, and the range is worded as beyond it.
    QTest::newRow("turnover closed at <8000")
        << withCardRules({"(售卡业绩>=0)and(售卡业绩<8000)\\提成比例\\0.05"})
        << C << 0 << QStringList{"售卡业绩 8000 元及以上没有提成", "要让更高的业绩也按这一档提成",
                                 "把第1行的 <8000 去掉"}
        << 0 << "(售卡业绩>=0)\\提成比例\\0.05";
    QTest::newRow("turnover closed at <=8000.5")
        << withCardRules({"(售卡业绩<=8000.5)\\提成比例\\0.05"})
        << C << 0 << QStringList{"售卡业绩超过 8000.5 元没有提成", "请再加入一档"} << -1 << "";
    // Both sides use 总钟 here, so the condition falls back on the sum of the calculation
    // categories. In the next row the calculation type is 点钟, nothing is shared, and the judged
    // count is 0.
    QTest::newRow("no judging categories, the sum shared") << with([](ScriptInputs& in) { in.goodsIF = {}; })
        << InputPart::GoodsIF << -1 << QStringList{"判断参数没有小类", "条件比较的是计算参数小类的钟数合计"}
        << -1 << "";
    QTest::newRow("no judging categories") << with([](ScriptInputs& in) { in.goodsIF = {}; in.typeCal = "点钟"; })
        << InputPart::GoodsIF << -1 << QStringList{"判断参数没有小类", "把总钟按 0 计"} << -1 << "";
    // The counterpart for the other side: the amount is multiplied by the judging sum while the
    // type is shared. With 加钟 in the next row it is multiplied by 0, so the count pay is always 0.
    QTest::newRow("no calculation categories, the sum shared") << with([](ScriptInputs& in) { in.goodsCal = {}; })
        << InputPart::GoodsCal << -1 << QStringList{"计算参数没有小类", "金额乘的是判断参数小类的钟数合计"}
        << -1 << "";
    QTest::newRow("no calculation categories")
        << with([](ScriptInputs& in) { in.goodsCal = {}; in.typeCal = "加钟"; })
        << InputPart::GoodsCal << -1 << QStringList{"计算参数没有小类", "金额乘的加钟按 0 计，钟数提成总是 0"}
        << -1 << "";
    // clang-format on
}

void ScriptChecksTest::tierWarnings()
{
    QFETCH(ScriptInputs, in);
    QFETCH(InputPart, part);
    QFETCH(int, index);
    QFETCH(QStringList, says);
    QFETCH(int, mendRow);
    QFETCH(QString, mended);

    const auto problems = ScriptChecks::check(in, 936);
    // These rows are meant to be scripts that run, so an error means that the row itself is
    // malformed or that a check has become stricter.
    QVERIFY2(!ScriptChecks::hasErrors(problems), qPrintable(describe(problems)));
    const auto match = std::find_if(problems.begin(), problems.end(), [&](const ScriptChecks::Problem& p) {
        return p.part == part && p.index == index &&
               std::all_of(says.begin(), says.end(), [&](const QString& s) { return p.message.contains(s); });
    });
    QVERIFY2(match != problems.end(), qPrintable(describe(problems)));
    QCOMPARE(match->severity, Severity::Warning);
    QCOMPARE(match->mend.isValid(), mendRow >= 0);
    // Leaves before mendRow, which is -1 for these rows, is used as an index.
    if (!match->mend.isValid())
        return;
    // The reference edits this row's own fetched copy. The rows about categories have no mend and
    // never get here, so choosing between two lists is enough.
    QStringList& list = part == InputPart::CardRules ? in.cardRules : in.rules;
    QCOMPARE(match->mend.part, part);
    QCOMPARE(match->mend.row, mendRow);
    // The mend carries the line it was made for, and that has to be the text now standing in the
    // row it names.
    QCOMPARE(match->mend.before, list[mendRow]);
    QCOMPARE(match->mend.after, mended);
    list[mendRow] = mended;
    const auto after = ScriptChecks::check(in, 936);
    // Nothing at all may remain, not just this warning. In the first row <20 leaves 2 to 19, 20 to
    // 50 and above 50, without overlap, gap or closed top.
    QVERIFY2(after.isEmpty(), qPrintable(describe(after)));
}

void ScriptChecksTest::validInputsPass_data()
{
    QTest::addColumn<ScriptInputs>("in");
    QTest::newRow("worked example") << kWorkedExample;
    // Missing categories are worth a warning only when count tiers would use them, so an empty
    // scheme raises none.
    QTest::newRow("nothing at all") << ScriptInputs{"总钟", "总钟", {}, {}, {}, {}, false};
    QTest::newRow("count amounts above 1 are money per turn")
        << withRules({"(总钟>=0)and(总钟<10)\\总钟\\25", "(总钟>=10)\\总钟\\38.5"});
    QTest::newRow("a quote in a category")
        << with([](ScriptInputs& in) { in.goodsIF = in.goodsCal = {"O'Neil房"}; });
    // 全部 and an empty calculation type are errors in faults_data(), where count tiers depend on
    // them. With card-sale tiers alone they are not judged.
    QTest::newRow("selectors unused without count rules")
        << ScriptInputs{"全部", "", {}, {}, {}, {"(售卡业绩>=0)\\提成比例\\0.05"}, true};
    // Overlap as such is no fault: 15 to 19 and 30 lie wholly inside >=10, come first and win, and
    // the last line takes the rest. Only in the reverse order would tiers become unreachable.
    QTest::newRow("a narrower tier before a wider one")
        << withRules({"(总钟>=15)and(总钟<20)\\总钟\\9", "(总钟=30)\\总钟\\10", "(总钟>=10)\\总钟\\5"});
    // At 1000 and at 2000 one line excludes the value and the next includes it, so none is shared
    // or left out. A rate of 0 is accepted.
    QTest::newRow("a ladder of < and >=") << withCardRules(
        {"(售卡业绩<1000)\\提成比例\\0", "(售卡业绩>=1000)and(售卡业绩<2000)\\提成比例\\0.05",
         "(售卡业绩>=2000)\\提成比例\\0.08"});
}

void ScriptChecksTest::validInputsPass()
{
    QFETCH(ScriptInputs, in);
    const auto problems = ScriptChecks::check(in, 936);
    // Warnings count too: a valid scheme must come back with an empty list.
    QVERIFY2(problems.isEmpty(), qPrintable(describe(problems)));
}

void ScriptChecksTest::mendNumber_data()
{
    QTest::addColumn<QString>("typed");
    // A null QString marks the refusal. An empty literal would not be null and would stand for a
    // mend that gives an empty text.
    QTest::addColumn<QString>("mended"); // null: refused
    QTest::newRow("leading point") << ".5"
                                   << "0.5";
    QTest::newRow("trailing point") << "5."
                                    << "5";
    QTest::newRow("full-width") << "０．０５"
                                << "0.05";
    QTest::newRow("ideographic full stop") << "0。05"
                                           << "0.05";
    QTest::newRow("ideographic space") << "0.05　"
                                       << "0.05";
    QTest::newRow("blanks around") << " 8 "
                                   << "8";
    QTest::newRow("already a number") << "0.05"
                                      << "0.05";
    QTest::newRow("percent is no guess") << "5%" << QString();
    QTest::newRow("comma is no guess") << "0,05" << QString();
    QTest::newRow("blanks only") << "  " << QString();
    QTest::newRow("a point alone") << "." << QString();
    // A sign is refused, not dropped: turning -0.05 into 0.05 would change the value.
    QTest::newRow("a sign") << "-0.05" << QString();
}

void ScriptChecksTest::mendNumber()
{
    QFETCH(QString, typed);
    QFETCH(QString, mended);
    const auto got = ScriptChecks::mendNumber(typed);
    QCOMPARE(got.value_or(QString()), mended.isNull() ? QString() : mended);
    // Needed beside the comparison above, because QString treats null and empty as equal and a
    // refusal would look like an empty mend.
    QCOMPARE(got.has_value(), !mended.isNull());
    if (got) {
        // What the mend gives passes the checks.
        const auto line = RuleLines::cardRuleLine({">=", "1000", "", "", *got});
        // Asks for no errors, not for an empty list: the mended rates 5 and 8 are above 1 and
        // still raise a warning.
        QVERIFY(!ScriptChecks::hasErrors(ScriptChecks::check(withCardRules({*line}), 936)));
    }
}

void ScriptChecksTest::mendOperator_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("mended");
    QTest::newRow("≥") << "≥"
                       << ">=";
    QTest::newRow("≤") << "≤"
                       << "<=";
    QTest::newRow("＞") << "＞"
                        << ">";
    QTest::newRow("＜") << "＜"
                        << "<";
    QTest::newRow("＝") << "＝"
                        << "=";
    // The two signs are swapped, since => can only be meant as >=. A mark such as 》 further down
    // has no such certain reading and is refused.
    QTest::newRow("=>") << "=>"
                        << ">=";
    QTest::newRow("=<") << "=<"
                        << "<=";
    QTest::newRow("full-width >=") << "＞＝"
                                   << ">=";
    QTest::newRow("blanks around") << " <= "
                                   << "<=";
    QTest::newRow("》 is no guess") << "》" << QString();
    QTest::newRow("blank only") << " " << QString();
    // A tier takes one of > >= < <= =, so <> has no operator to be mended to.
    QTest::newRow("not equal is no tier operator") << "<>" << QString();
}

void ScriptChecksTest::mendOperator()
{
    QFETCH(QString, typed);
    QFETCH(QString, mended);
    const auto got = ScriptChecks::mendOperator(typed);
    QCOMPARE(got.value_or(QString()), mended.isNull() ? QString() : mended);
    QCOMPARE(got.has_value(), !mended.isNull());
    if (got) {
        const auto line = RuleLines::countRuleLine({"总钟", *got, "10", "", "", "总钟", "5"});
        // Again only errors count: with < or <= this single tier is closed at the top, which gives
        // a warning.
        QVERIFY(!ScriptChecks::hasErrors(ScriptChecks::check(withRules({*line}), 936)));
    }
}

void ScriptChecksTest::mendCategory()
{
    QCOMPARE(ScriptChecks::mendCategory(u" 足疗　"), QStringLiteral("足疗"));
    // Trimming stops at the ends. The blank before 房 and the quote belong to the name and stay.
    QCOMPARE(ScriptChecks::mendCategory(u"O'Neil 房"), QStringLiteral("O'Neil 房"));
    // The result is a plain text, so blanks alone end up empty and not as a refusal. Objecting to
    // an empty category is left to check().
    QCOMPARE(ScriptChecks::mendCategory(u"  "), QString());
}

// Runs the same generator twice, first with inputs that pass and then with inputs that are
// refused, and expects it to hold what the first run set.
void ScriptChecksTest::refusalKeepsGeneratorState()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("阶梯.txt"));
    ScriptGenerator g;
    ScriptInputs in = kWorkedExample;
    in.type = "加钟";
    // The condition names 加钟 to agree with in.type; otherwise the first call would be refused too
    // and there would be no state to keep.
    in.rules = {"(加钟>1)\\总钟\\1"};
    ScriptFile::writeChecked(g, in, path, 936);
    QCOMPARE(g.typeIF(), QStringLiteral(" VarAddClock "));
    // Judging by 点钟 is a change that g would show if it took over the inputs before the checks
    // were done. The refusal is certain: the category is empty and the rule still judges by 加钟.
    in.type = "点钟";
    in.goodsIF = {""};
    QVERIFY(testsupport::errorOf([&] { ScriptFile::writeChecked(g, in, path, 936); }));
    QCOMPARE(g.typeIF(), QStringLiteral(" VarAddClock "));
}

QTEST_APPLESS_MAIN(ScriptChecksTest)
#include "ScriptChecksTest.moc"
