/*
 * Puts two ScriptInputs through SchemeChanges::between and checks the sentences it gives, together
 * with the flags paysSame, sameInputs and dropsEveryTier. Each row of lines_data() carries a
 * function that edits a copy of example(); lines() applies it to the new side and expects the
 * exact sentences in their exact order. The other slots cover a scheme that loses its tiers, the
 * tier counts in words, and ladders of 3000 tiers. The slots share no state, since example()
 * builds a new value on each call.
 */
#include "rules/SchemeChanges.h"

#include <functional>
#include <QTest>

// The changes between two schemes, in the words that the 生成阶梯 box, the history window and
// quandel-check --diff all show: what the operator reads must be what changes on payday.
class SchemeChangesTest : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void everyTierDropped();
    void tierCount_data();
    void tierCount();
    void largeSchemesComparedInPlace();
};

namespace {

// The worked example: 足疗 on both sides, two count tiers, one card-sale tier.
ScriptInputs example()
{
    // countKind, cardKind and modelType keep their defaults. The rows that switch them expect the
    // old side to read 按达到的档全额计算 and 不单独统计, so they depend on those defaults.
    ScriptInputs in;
    in.type = QStringLiteral("总钟");
    in.typeCal = QStringLiteral("总钟");
    in.goodsIF = {QStringLiteral("足疗")};
    in.goodsCal = {QStringLiteral("足疗")};
    // The two count tiers meet without gap or overlap: 10 to 19 turns belong to the first, 20 and
    // more to the second. The expected sentences below are built on these numbers.
    in.rules = {QStringLiteral("(总钟>=10)and(总钟<20)\\总钟\\5"), QStringLiteral("(总钟>=20)\\总钟\\8")};
    in.cardRules = {QStringLiteral("(售卡业绩>=1000)\\提成比例\\0.05")};
    return in;
}

using Change = std::function<void(ScriptInputs&)>;

} // namespace

void SchemeChangesTest::lines_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("paysSame");

    // The typed parameters turn each lambda into a Change before it is streamed. A bare lambda
    // would not have the type of the "change" column.
    const auto row = [](const char* name, Change change, QStringList lines, bool same) {
        QTest::newRow(name) << change << lines << same;
    };
    row(
        "nothing", [](ScriptInputs&) {},
        {QStringLiteral("规则完全相同，生成的阶梯文件不会有任何变化。"), QStringLiteral("钟数阶梯：不变"),
         QStringLiteral("售卡阶梯：不变")},
        true);
    // Only what differs is told: here the pay, in the next row the bound. When both differ, as in
    // the third, each side is shown as a whole tier.
    row(
        "a tier's amount", [](ScriptInputs& in) { in.rules[1] = QStringLiteral("(总钟>=20)\\总钟\\10"); },
        {QStringLiteral("钟数阶梯第2档：每钟 8 元 → 每钟 10 元"), QStringLiteral("售卡阶梯：不变")}, false);
    row(
        "a tier's bound", [](ScriptInputs& in) { in.rules[1] = QStringLiteral("(总钟>=25)\\总钟\\8"); },
        {QStringLiteral("钟数阶梯第2档：总钟 20 钟及以上 → 总钟 25 钟及以上"),
         QStringLiteral("售卡阶梯：不变")},
        false);
    row(
        "bound and amount", [](ScriptInputs& in) { in.rules[1] = QStringLiteral("(总钟>=25)\\总钟\\9"); },
        {QStringLiteral("钟数阶梯第2档：总钟 20 钟及以上：每钟 8 元 → 总钟 25 钟及以上：每钟 9 元"),
         QStringLiteral("售卡阶梯：不变")},
        false);
    // The texts differ but the values don't: 020 is 20 and 8.0 is 8. So paysSame() holds while
    // sameInputs() does not, and the opening sentence tells this from identical schemes.
    row(
        "the same number written otherwise pays the same",
        [](ScriptInputs& in) { in.rules[1] = QStringLiteral("(总钟>=020)\\总钟\\8.0"); },
        {QStringLiteral("提成的算法不变（改动的只是小类的顺序之类，不影响提成）。"),
         QStringLiteral("钟数阶梯：不变"), QStringLiteral("售卡阶梯：不变")},
        true);
    // The old second tier moves to third place unchanged and must not be reported. Comparing row
    // by row would call it changed and the last one new.
    row(
        "a tier added in the middle",
        [](ScriptInputs& in) { in.rules.insert(1, QStringLiteral("(总钟>=15)and(总钟<20)\\总钟\\6")); },
        {QStringLiteral("钟数阶梯新增第2档：总钟 15 钟及以上、不足 20 钟：每钟 6 元"),
         QStringLiteral("售卡阶梯：不变")},
        false);
    row(
        "a tier added at the end",
        [](ScriptInputs& in) { in.cardRules << QStringLiteral("(售卡业绩>=500)\\提成比例\\0.03"); },
        {QStringLiteral("钟数阶梯：不变"),
         QStringLiteral("售卡阶梯新增第2档：售卡业绩 500 元及以上：按 3% 提成")},
        false);
    // A removed tier is numbered by its place in the old scheme, an added one by its place in the
    // new. The tier that moves up from second to first is not mentioned.
    row(
        "the first tier removed", [](ScriptInputs& in) { in.rules.removeFirst(); },
        {QStringLiteral("钟数阶梯删去第1档：总钟 10 钟及以上、不足 20 钟：每钟 5 元"),
         QStringLiteral("售卡阶梯：不变")},
        false);
    // The order decides the pay, so a swap is no cosmetic change. It is told as one tier added at
    // its new place and removed from its old one, while the 10 to 19 tier counts as kept.
    row(
        "two tiers swapped: the first that holds applies",
        [](ScriptInputs& in) { in.rules.swapItemsAt(0, 1); },
        {QStringLiteral("钟数阶梯新增第1档：总钟 20 钟及以上：每钟 8 元"),
         QStringLiteral("钟数阶梯删去第2档：总钟 20 钟及以上：每钟 8 元"), QStringLiteral("售卡阶梯：不变")},
        false);
    row(
        "a rate",
        [](ScriptInputs& in) { in.cardRules[0] = QStringLiteral("(售卡业绩>=1000)\\提成比例\\0.06"); },
        {QStringLiteral("钟数阶梯：不变"), QStringLiteral("售卡阶梯第1档：按 5% 提成 → 按 6% 提成")}, false);
    row(
        "a category added to the judging side",
        [](ScriptInputs& in) { in.goodsIF << QStringLiteral("按摩"); },
        {QStringLiteral("判断档位：足疗的总钟合计 → 足疗、按摩的总钟合计"), QStringLiteral("售卡阶梯：不变")},
        false);
    // The empty list marks this row for lines(), which reorders the old side and fills in the
    // expectation. The false given here is replaced there as well.
    row(
        "categories in another order sum the same",
        [](ScriptInputs& in) {
            in.goodsIF = {QStringLiteral("按摩"), QStringLiteral("足疗")};
            in.goodsCal = {QStringLiteral("足疗"), QStringLiteral("按摩")};
        },
        {}, false); // the same sums, from another start: see lines()
    // The repeated 足疗 enters the sum twice, so the pay changes. Comparing the categories as sets
    // would overlook it.
    row(
        "a category listed twice counts twice",
        [](ScriptInputs& in) { in.goodsCal << QStringLiteral("足疗"); },
        {QStringLiteral("计算提成：足疗的总钟合计 → 足疗、足疗的总钟合计"), QStringLiteral("售卡阶梯：不变")},
        false);
    // One edit touches the calculation side and the pay of both count tiers. The judging type is
    // still 总钟, so no condition is listed.
    row(
        "the calculation type: the side and every tier's pay",
        [](ScriptInputs& in) { in.typeCal = QStringLiteral("点钟"); },
        {QStringLiteral("计算提成：足疗的总钟合计 → 足疗的点钟合计"),
         QStringLiteral("钟数阶梯第1档：每钟 5 元 → 每个点钟 5 元"),
         QStringLiteral("钟数阶梯第2档：每钟 8 元 → 每个点钟 8 元"), QStringLiteral("售卡阶梯：不变")},
        false);
    // A progressive tier pays for the turns inside its band, so >=10 and <20 becomes turns 10 to
    // 19. The amounts 5 and 8 stay the same and are left out.
    row(
        "the count tiers made 超额累进: the kind, then each tier's bands",
        [](ScriptInputs& in) { in.countKind = RuleLines::TierKind::Progressive; },
        {QStringLiteral("钟数阶梯计算方式：按达到的档全额计算 → 超额累进"),
         QStringLiteral("钟数阶梯第1档：总钟 10 钟及以上、不足 20 钟 → 第 10–19 钟"),
         QStringLiteral("钟数阶梯第2档：总钟 20 钟及以上 → 第 20 钟起"), QStringLiteral("售卡阶梯：不变")},
        false);
    row(
        "the card-sale tiers made 超额累进",
        [](ScriptInputs& in) { in.cardKind = RuleLines::TierKind::Progressive; },
        {QStringLiteral("钟数阶梯：不变"), QStringLiteral("售卡阶梯计算方式：按达到的档全额计算 → 超额累进"),
         QStringLiteral("售卡阶梯第1档：售卡业绩 1000 元及以上 → 售卡业绩超过 1000 元的部分")},
        false);
    // The kind changes along with the removal, but with no card-sale tier left it has nothing to
    // act on, so just the removal is told. The row that sets modelType after clearing the tiers
    // follows the same rule.
    row(
        "a kind without tiers changes nothing",
        [](ScriptInputs& in) {
            in.cardRules.clear();
            in.cardKind = RuleLines::TierKind::Progressive;
        },
        {QStringLiteral("钟数阶梯：不变"),
         QStringLiteral("售卡阶梯删去第1档：售卡业绩 1000 元及以上：按 5% 提成")},
        false);
    row(
        "售卡单独统计 turned on", [](ScriptInputs& in) { in.modelType = true; },
        {QStringLiteral("钟数阶梯：不变"),
         QStringLiteral("售卡单独统计：不单独统计（与钟数提成相加） → 单独统计（记入“阶梯点钟提成”）")},
        false);
    row(
        "the check box without card-sale tiers changes nothing",
        [](ScriptInputs& in) {
            in.cardRules.clear();
            in.modelType = true;
        },
        {QStringLiteral("钟数阶梯：不变"),
         QStringLiteral("售卡阶梯删去第1档：售卡业绩 1000 元及以上：按 5% 提成")},
        false);
    // Without its parentheses the line can't be put into words, so the new side is quoted as it
    // stands, next to the old tier in words.
    row(
        "a line that doesn't read is quoted whole",
        [](ScriptInputs& in) { in.rules[1] = QStringLiteral("总钟>=20\\总钟\\8"); },
        {QStringLiteral("钟数阶梯第2档：总钟 20 钟及以上：每钟 8 元 → 读不懂的规则“总钟>=20\\总钟\\8”"),
         QStringLiteral("售卡阶梯：不变")},
        false);
}

void SchemeChangesTest::lines()
{
    QFETCH(Change, change);
    QFETCH(QStringList, lines);
    QFETCH(bool, paysSame);
    ScriptInputs old = example(), now = example();
    change(now);
    // The old side sums 足疗, 按摩 and the new side 按摩, 足疗, with the reverse for the calculation. The
    // inputs differ, the sums don't.
    if (lines.isEmpty()) { // both sides in the other order
        old.goodsIF = {QStringLiteral("足疗"), QStringLiteral("按摩")};
        old.goodsCal = {QStringLiteral("按摩"), QStringLiteral("足疗")};
        lines = QStringList{QStringLiteral("提成的算法不变（改动的只是小类的顺序之类，不影响提成）。"),
                            QStringLiteral("钟数阶梯：不变"), QStringLiteral("售卡阶梯：不变")};
        paysSame = true;
    }
    const SchemeChanges c = SchemeChanges::between(old, now);
    QCOMPARE(c.lines(), lines);
    QCOMPARE(c.paysSame(), paysSame);
    // Equality of the inputs is checked apart from equality of pay, since reordered categories or
    // 8.0 for 8 give the second without the first.
    QCOMPARE(c.sameInputs(), now == old);
    // The rows that clear the card-sale tiers keep the count tiers, so the warning must stay off
    // throughout the table.
    QVERIFY(!c.dropsEveryTier());
}

// A scheme without tiers over one with tiers is its own warning; from none to none is no change.
void SchemeChangesTest::everyTierDropped()
{
    const SchemeChanges dropped = SchemeChanges::between(example(), ScriptInputs{});
    QVERIFY(dropped.dropsEveryTier());
    QVERIFY(SchemeChanges::everyTierDropped().contains(QStringLiteral("所有员工的阶梯提成都会是 0")));
    // The empty scheme has no categories or turn types either, yet just the three removals are
    // expected: with no tiers left, the sides decide nothing.
    QCOMPARE(dropped.lines(),
             (QStringList{QStringLiteral("钟数阶梯删去第1档：总钟 10 钟及以上、不足 20 钟：每钟 5 元"),
                          QStringLiteral("钟数阶梯删去第2档：总钟 20 钟及以上：每钟 8 元"),
                          QStringLiteral("售卡阶梯删去第1档：售卡业绩 1000 元及以上：按 5% 提成")}));
    QVERIFY(!SchemeChanges::between(ScriptInputs{}, ScriptInputs{}).dropsEveryTier());

    // From none: the sides are said once, as they come.
    const SchemeChanges fresh = SchemeChanges::between(ScriptInputs{}, example());
    QVERIFY(!fresh.dropsEveryTier());
    // Only the opening is compared: the two sides, then the first added tier.
    QCOMPARE(
        fresh.lines().mid(0, 3),
        (QStringList{QStringLiteral("判断档位：足疗的总钟合计"), QStringLiteral("计算提成：足疗的总钟合计"),
                     QStringLiteral("钟数阶梯新增第1档：总钟 10 钟及以上、不足 20 钟：每钟 5 元")}));
}

void SchemeChangesTest::tierCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("words");
    // A ladder with no tiers is left out of the words; with both empty, one phrase stands for the
    // whole.
    QTest::newRow("none") << 0 << 0 << "没有阶梯";
    QTest::newRow("count only") << 3 << 0 << "钟数阶梯 3 档";
    QTest::newRow("card only") << 0 << 1 << "售卡阶梯 1 档";
    QTest::newRow("both") << 2 << 1 << "钟数阶梯 2 档，售卡阶梯 1 档";
}

void SchemeChangesTest::tierCount()
{
    QFETCH(int, count);
    QFETCH(int, card);
    QFETCH(QString, words);
    ScriptInputs in;
    // The number in the bound keeps the lines distinct: a count of 3 gives >=0, >=1 and >=2. They
    // overlap, which doesn't matter for counting.
    for (int i = 0; i < count; ++i)
        in.rules << QStringLiteral("(总钟>=%1)\\总钟\\5").arg(i);
    for (int i = 0; i < card; ++i)
        in.cardRules << QStringLiteral("(售卡业绩>=%1)\\提成比例\\0.05").arg(i);
    QCOMPARE(SchemeChanges::tierCount(in), words);
    QCOMPARE(SchemeChanges::tiers(in), count + card);
}

// A scheme of thousands of tiers, every other one changed: compared in place, each change said once.
void SchemeChangesTest::largeSchemesComparedInPlace()
{
    ScriptInputs old, now;
    old.type = now.type = old.typeCal = now.typeCal = QStringLiteral("总钟");
    for (int i = 0; i < 3000; ++i) {
        old.rules << QStringLiteral("(总钟>=%1)\\总钟\\5").arg(i);
        // Odd i gets 6, so 1500 tiers change. i starts at 0 and tiers at 1: the first change, i =
        // 1, is tier 2 and the last, i = 2999, is tier 3000.
        now.rules << QStringLiteral("(总钟>=%1)\\总钟\\%2").arg(i).arg(i % 2 ? 6 : 5);
    }
    const SchemeChanges c = SchemeChanges::between(old, now);
    // A changed amount under the same bound has to stay one change. Told as removed plus added,
    // the same edit would give 3000.
    QCOMPARE(c.changes().size(), 1500);
    QCOMPARE(c.changes().first().text(), QStringLiteral("钟数阶梯第2档：每钟 5 元 → 每钟 6 元"));
    QCOMPARE(c.changes().last().tier, 3000);
}

QTEST_GUILESS_MAIN(SchemeChangesTest)
#include "SchemeChangesTest.moc"
