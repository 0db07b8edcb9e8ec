/*
 * Compares the Chinese sentences that RuleSentence builds from tier lines with exact expected
 * texts. Each data-driven slot has a partner ending in _data that fills a table; Qt Test runs the
 * slot once per row, and the slot fetches the columns by name. Count tiers go in as a
 * ScriptInputs, because their wording depends on the two type selectors as well as on the line.
 * Card tiers are worded both from a parsed line and from a row of the inputs, and both ways must
 * agree. The slots share no state, so their order doesn't matter.
 */
#include "rules/RuleSentence.h"

#include <QTest>

// Tiers in words, read from the rule model's parse of each line: what staff read must be what the script
// pays.
class RuleSentenceTest : public QObject {
    Q_OBJECT
private slots:
    void countTier_data();
    void countTier();
    void cardTier_data();
    void cardTier();
    void cardSaleTotal_data();
    void cardSaleTotal();
    void rowsOutsideTheList();
};

void RuleSentenceTest::countTier_data()
{
    // The names and types of these columns must match the QFETCH calls in countTier(), which look
    // them up at run time. A mismatch fails the test and not the build.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typeCal");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("sentence");

    // Every operator, alone.
    QTest::newRow(">=, open top tier") << "总钟"
                                       << "总钟"
                                       << "(总钟>=20)\\总钟\\8"
                                       << "总钟 20 钟及以上：每钟 8 元";
    // The wording has to show whether the bound itself counts: 及以上 and 及以下 include it, 超过 and 不足
    // leave it out. Here 10 turns miss the tier and 11 reach it.
    QTest::newRow(">") << "总钟"
                       << "总钟"
                       << "(总钟>10)\\总钟\\5"
                       << "总钟超过 10 钟：每钟 5 元";
    QTest::newRow("<") << "总钟"
                       << "总钟"
                       << "(总钟<10)\\总钟\\3"
                       << "总钟不足 10 钟：每钟 3 元";
    QTest::newRow("<=") << "总钟"
                        << "总钟"
                        << "(总钟<=9)\\总钟\\3"
                        << "总钟 9 钟及以下：每钟 3 元";
    QTest::newRow("=") << "总钟"
                       << "总钟"
                       << "(总钟=15)\\总钟\\6"
                       << "总钟恰好 15 钟：每钟 6 元";
    // Two bounds: the subject once, a range read from its lower bound up.
    QTest::newRow(">= and <") << "总钟"
                              << "总钟"
                              << "(总钟>=10)and(总钟<20)\\总钟\\5"
                              << "总钟 10 钟及以上、不足 20 钟：每钟 5 元";
    QTest::newRow("> and <=") << "总钟"
                              << "总钟"
                              << "(总钟>10)and(总钟<=20)\\总钟\\5"
                              << "总钟超过 10 钟、20 钟及以下：每钟 5 元";
    // The line puts <20 before >=10, yet the sentence equals that of the row ">= and <", so the
    // order comes from the operators and not from the position in the line.
    QTest::newRow("upper bound entered first") << "总钟"
                                               << "总钟"
                                               << "(总钟<20)and(总钟>=10)\\总钟\\5"
                                               << "总钟 10 钟及以上、不足 20 钟：每钟 5 元";
    // Both bounds are on the same side, so there is no range to turn round and they stay as
    // entered, although >12 alone decides.
    QTest::newRow("two lower bounds keep their order") << "总钟"
                                                       << "总钟"
                                                       << "(总钟>=10)and(总钟>12)\\总钟\\5"
                                                       << "总钟 10 钟及以上、超过 12 钟：每钟 5 元";
    QTest::newRow("= and <") << "总钟"
                             << "总钟"
                             << "(总钟=10)and(总钟<20)\\总钟\\5"
                             << "总钟恰好 10 钟、不足 20 钟：每钟 5 元";
    // The calculation type: named when it differs from the judging type.
    QTest::newRow("paid per requested turn") << "总钟"
                                             << "点钟"
                                             << "(总钟>=10)\\点钟\\5"
                                             << "总钟 10 钟及以上：每个点钟 5 元";
    QTest::newRow("judged and paid on added turns") << "加钟"
                                                    << "加钟"
                                                    << "(加钟>=3)\\加钟\\10"
                                                    << "加钟 3 钟及以上：每个加钟 10 元";
    // 按总钟 is added because the tier is judged on 点钟; a bare 每钟 would leave open which turns are
    // paid.
    QTest::newRow("judged on requested, paid on every turn") << "点钟"
                                                             << "总钟"
                                                             << "(点钟>=5)\\总钟\\3"
                                                             << "点钟 5 钟及以上：按总钟每钟 3 元";
    // The script multiplies the calculation selector's type, whatever label the line was added with.
    QTest::newRow("selector, not label") << "总钟"
                                         << "点钟"
                                         << "(总钟>=10)\\总钟\\5"
                                         << "总钟 10 钟及以上：每个点钟 5 元";
    // 全部 is none of the three turn types, so it is quoted as it stands and still named as what the
    // amount multiplies.
    QTest::newRow("typed calculation type") << "总钟"
                                            << "全部"
                                            << "(总钟>=10)\\全部\\5"
                                            << "总钟 10 钟及以上：按“全部”每钟 5 元";
    // Numbers as the script reads them; what it can't read stays as written, quoted.
    QTest::newRow("zeros and decimals") << "总钟"
                                        << "总钟"
                                        << "(总钟>=010)\\总钟\\2.50"
                                        << "总钟 10 钟及以上：每钟 2.5 元";
    QTest::newRow("blanks in the line") << "总钟"
                                        << "总钟"
                                        << "( 总钟 >= 10 )and( 总钟 < 20 )\\总钟\\ 5"
                                        << "总钟 10 钟及以上、不足 20 钟：每钟 5 元";
    // With an operator that can't be read, the whole condition is quoted, but the amount after it
    // is still put into words.
    QTest::newRow("typed operator") << "总钟"
                                    << "总钟"
                                    << "(总钟≥10)\\总钟\\5"
                                    << "“总钟≥10”：每钟 5 元";
    // The unreadable amount is quoted whole and the sentence's own unit still follows, hence 元
    // twice.
    QTest::newRow("amount no number") << "总钟"
                                      << "总钟"
                                      << "(总钟>=10)\\总钟\\5元"
                                      << "总钟 10 钟及以上：每钟 “5元” 元";
    // A line left over from another judging type says what it compares.
    QTest::newRow("line of another judging type") << "总钟"
                                                  << "总钟"
                                                  << "(点钟>=10)\\总钟\\5"
                                                  << "点钟 10 钟及以上：按总钟每钟 5 元";
    // The third part, the amount, is missing, so nothing is worded piecemeal and the full line is
    // quoted.
    QTest::newRow("not a rule line") << "总钟"
                                     << "总钟"
                                     << "(总钟>=10)\\总钟"
                                     << "读不懂的规则“(总钟>=10)\\总钟”";
}

void RuleSentenceTest::countTier()
{
    QFETCH(QString, type);
    QFETCH(QString, typeCal);
    QFETCH(QString, line);
    QFETCH(QString, sentence);
    ScriptInputs in;
    in.type = type;
    in.typeCal = typeCal;
    // The line under test sits in row 1 behind a valid tier. If countTier() ignored its row
    // argument, it would word the >=1 tier and the comparison would fail.
    in.rules = QStringList{QStringLiteral("(总钟>=1)\\总钟\\1"), line};
    QCOMPARE(RuleSentence::countTier(in, 1), sentence);
}

void RuleSentenceTest::cardTier_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("sentence");

    // The line holds the rate as a fraction and the sentence shows it as a percentage: 0.05 times
    // 100 reads 5%.
    QTest::newRow("one bound") << "(售卡业绩>=1000)\\提成比例\\0.05"
                               << "售卡业绩 1000 元及以上：按 5% 提成";
    QTest::newRow("two bounds") << "(售卡业绩>=1000)and(售卡业绩<5000)\\提成比例\\0.08"
                                << "售卡业绩 1000 元及以上、不足 5000 元：按 8% 提成";
    // The conversion must be exact: 0.125 reads 12.5%, with no rounding to 13% and no
    // floating-point tail.
    QTest::newRow("exact decimals") << "(售卡业绩>5000)\\提成比例\\0.125"
                                    << "售卡业绩超过 5000 元：按 12.5% 提成";
    QTest::newRow("small rate") << "(售卡业绩<=500)\\提成比例\\0.0005"
                                << "售卡业绩 500 元及以下：按 0.05% 提成";
    QTest::newRow("trailing zero") << "(售卡业绩<500)\\提成比例\\0.10"
                                   << "售卡业绩不足 500 元：按 10% 提成";
    QTest::newRow("whole turnover") << "(售卡业绩=1000)\\提成比例\\1"
                                    << "售卡业绩恰好 1000 元：按 100% 提成";
    // Wording doesn't judge the rate. ScriptChecks warns about a card rate above 1, while the
    // sentence plainly says 150%.
    QTest::newRow("rate above 1") << "(售卡业绩>=1000)\\提成比例\\1.5"
                                  << "售卡业绩 1000 元及以上：按 150% 提成";
    QTest::newRow("rate typed as a percentage") << "(售卡业绩>=1000)\\提成比例\\5%"
                                                << "售卡业绩 1000 元及以上：按 “5%” 提成";
    // The bound 999.50 is a readable number and loses its last zero. The rate .05 has no digit
    // before the point, so it is quoted unconverted and without a percent sign.
    QTest::newRow("decimal bound") << "(售卡业绩>=999.50)\\提成比例\\.05"
                                   << "售卡业绩 999.5 元及以上：按 “.05” 提成";
}

void RuleSentenceTest::cardTier()
{
    QFETCH(QString, line);
    QFETCH(QString, sentence);
    const auto parsed = RuleLines::parseCardLine(line);
    // QVERIFY leaves the slot on failure, which keeps the dereference below from touching an empty
    // result. Rows with an unreadable rate must get past it too, since such a line still parses.
    QVERIFY(parsed);
    QCOMPARE(RuleSentence::cardTier(*parsed), sentence);
    ScriptInputs in;
    in.cardRules = QStringList{line};
    QCOMPARE(RuleSentence::cardTier(in, 0), sentence);
}

void RuleSentenceTest::cardSaleTotal_data()
{
    QTest::addColumn<bool>("apart");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("check box on") << true << "售卡提成单独统计，记入“阶梯点钟提成”，不与钟数提成相加。";
    QTest::newRow("check box off") << false << "售卡提成不单独统计，与钟数提成相加，合计为阶梯提成。";
}

void RuleSentenceTest::cardSaleTotal()
{
    QFETCH(bool, apart);
    QFETCH(QString, sentence);
    QCOMPARE(RuleSentence::cardSaleTotal(apart), sentence);
}

// The trial page names tiers by their row; a row that isn't there reads as an empty line, never a crash.
void RuleSentenceTest::rowsOutsideTheList()
{
    ScriptInputs in;
    // With a single count tier, row 1 lies just past the end. The card list stays empty, and row
    // -1 below tries the other side of the range.
    in.rules = QStringList{QStringLiteral("(总钟>=10)\\总钟\\5")};
    QCOMPARE(RuleSentence::countTier(in, 1), QStringLiteral("读不懂的规则“”"));
    QCOMPARE(RuleSentence::cardTier(in, -1), QStringLiteral("读不懂的规则“”"));
}

QTEST_APPLESS_MAIN(RuleSentenceTest)
#include "RuleSentenceTest.moc"
