/*
 * Pins the generated script to expected text: the fixed head and foot, whole files against stored
 * bytes, and single bodies against rows of a table. bodyOf() strips the frame, so a row spells out
 * just the part that its inputs change. A generator remembers its variable names between calls,
 * which is why most tests start with a fresh one and one test relies on the order of its calls.
 * Encoding is checked apart from generating, on short strings.
 */
#include "rules/ScriptGenerator.h"
#include "rules/ScriptFile.h"
#include "platform/Error.h"
#include "tests/support/WorkedExample.h"

#include <QFile>
#include <QTest>

namespace {

const QString CRLF = QStringLiteral("\r\n");

QByteArray dataFile(const char* name)
{
    // An unreadable file gives an empty array, so the comparison in the calling test fails instead
    // of passing unnoticed.
    QFile f(QStringLiteral(QUANDEL_TEST_DATA_DIR "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What stands between the fixed head with its separator and the three closing line breaks with the foot.
QString bodyOf(const QString& script)
{
    // The head already ends its own last line, so the added CRLF makes one blank line before the
    // body.
    const QString head = ScriptGenerator::HeadText() + CRLF;
    // The foot begins with a line break of its own, which comes on top of these three.
    const QString tail = CRLF + CRLF + CRLF + ScriptGenerator::FootText();
    if (!script.startsWith(head) || !script.endsWith(tail))
        return QStringLiteral("<not framed by head and foot>");
    return script.mid(head.size(), script.size() - head.size() - tail.size());
}

QString lines(std::initializer_list<const char*> ls)
{
    // Breaks go between the lines and not after the last: "a", "", "b" becomes a, a blank line,
    // then b with no line end. A row that needs closing breaks adds them itself.
    QStringList l;
    for (const char* s : ls)
        l << QString::fromUtf8(s);
    return l.join(CRLF);
}

} // namespace

// Lets a test table hold ScriptInputs in a column, since QTest stores and fetches cells by
// meta-type.
Q_DECLARE_METATYPE(ScriptInputs)

class ScriptGeneratorTest : public QObject {
    Q_OBJECT
private slots:
    void templateLines();
    void noRuleLinesGiveHeadAndFoot();
    void workedExampleBytes();
    void body_data();
    void body();
    void unknownSelectorKeepsVariableOfLastGeneration();
    void lineWithoutThreeSegmentsNamesIt();
    void encoding_data();
    void encoding();
};

void ScriptGeneratorTest::templateLines()
{
    const QStringList head = ScriptGenerator::HeadText().split(CRLF);
    QCOMPARE(head.size(), 76); // 75 lines, each ended
    QVERIFY(head.last().isEmpty());
    QCOMPARE(head[1], QStringLiteral("//*******************阶梯提成脚本******************"));
    // The blank after "then" belongs to the template. Trimming it would also change the stored
    // files, which are compared byte for byte.
    QCOMPARE(head[41], QStringLiteral("  if GetCurrency('VarNamedClock',aChar,aNumber) = 2 then "));
    QCOMPARE(head[69], QStringLiteral("  VarNamedClock := 0; "));
    QCOMPARE(head[73], QStringLiteral("  //计算开始"));
    QCOMPARE(ScriptGenerator::FootText(), CRLF + "  SetCurrency('VarSumDeduct',VarSumDeduct);" + CRLF +
                                              "  SetCurrency('VarDeductNamedClock',VarDeductNamedClock);" +
                                              CRLF + "End." + CRLF);
}

void ScriptGeneratorTest::noRuleLinesGiveHeadAndFoot()
{
    ScriptGenerator g;
    // The values go by position: type, typeCal, goodsIF, goodsCal, rules, cardRules, modelType.
    // Swapping two members of one type would still compile and quietly change what the rows here
    // mean. With both rule lists empty, neither the categories nor the true at the end leaves a
    // trace in the script.
    ScriptInputs in{"总钟", "总钟", {"足疗"}, {"足疗"}, {}, {}, true};
    QCOMPARE(ScriptFile::encode(g.Generate(in)), dataFile("empty-lists.gbk.txt"));
}

void ScriptGeneratorTest::workedExampleBytes()
{
    ScriptGenerator g;
    const ScriptInputs in = testsupport::workedExample();
    const QByteArray first = ScriptFile::encode(g.Generate(in));
    QCOMPARE(first, dataFile("worked-example.gbk.txt"));
    // The same generator runs twice, so anything left over from the first run would show as a
    // difference.
    QCOMPARE(ScriptFile::encode(g.Generate(in)), first); // unchanged inputs, identical file
}

void ScriptGeneratorTest::body_data()
{
    QTest::addColumn<ScriptInputs>("in");
    QTest::addColumn<QString>("body");

    QTest::newRow("categories without rules write no sums")
        << ScriptInputs{"总钟", "点钟", {"足疗"}, {"按摩"}, {}, {}, false} << QString();

    // Each of the two empty sums still brings its line end and a blank line, hence four breaks
    // before the "if". The judging type 总钟 turns into VarClock inside the condition.
    QTest::newRow("rules without categories keep the separators")
        << ScriptInputs{"总钟", "总钟", {}, {}, {"(总钟>5)\\总钟\\2"}, {}, false}
        << CRLF + CRLF + CRLF + CRLF +
               lines({"if (VarClock>5) then", "begin", "  VarSumDeduct :=  VarClock * (2);", "end;"});

    // One field per category, named category|type|次数. Further terms start a line with "+", and the
    // semicolon comes after the last one. The first list is summed for the type judged, the second
    // for the type paid.
    QTest::newRow("several categories, quotes doubled, blanks kept")
        << ScriptInputs{"点钟", "加钟", {"足疗", "O'Neil 房"}, {"a"}, {"(点钟>1)\\加钟\\3"}, {}, false}
        << lines({" VarNamedClock  :=  cdsMainData.FieldByName('足疗|点钟|次数').AsCurrency",
                  "+ cdsMainData.FieldByName('O''Neil 房|点钟|次数').AsCurrency;", "",
                  " VarAddClock  :=  cdsMainData.FieldByName('a|加钟|次数').AsCurrency;", "",
                  "if (VarNamedClock>1) then", "begin", "  VarSumDeduct :=  VarAddClock * (3);", "end;"});

    QTest::newRow("same type on both sides assigns one variable twice")
        << ScriptInputs{"点钟", "点钟", {"x"}, {"y"}, {"(点钟>1)\\点钟\\1"}, {}, false}
        << lines({" VarNamedClock  :=  cdsMainData.FieldByName('x|点钟|次数').AsCurrency;", "",
                  " VarNamedClock  :=  cdsMainData.FieldByName('y|点钟|次数').AsCurrency;", "",
                  "if (VarNamedClock>1) then", "begin", "  VarSumDeduct :=  VarNamedClock * (1);", "end;"});

    // Only the name of the judging type is replaced, so 点钟 stays as typed. The middle segment has
    // no effect on the amount: "x" in the second line still pays by VarClock, which follows from
    // the calculation type.
    QTest::newRow("a line of another type keeps its name; blanks in lines go")
        << ScriptInputs{"总钟", "总钟", {}, {}, {"(点钟 >= 10)\\点钟\\ 5 ", "( 总钟>1 )\\x\\2"}, {}, false}
        << CRLF + CRLF + CRLF + CRLF +
               lines({"if (点钟>=10) then", "begin", "  VarSumDeduct :=  VarClock * (5);", "end",
                      "else if (VarClock>1) then", "begin", "  VarSumDeduct :=  VarClock * (2);", "end;"});

    // The true at the end sends the commission to VarDeductNamedClock; with false, as in the next
    // row, it goes to VarSumDeduct. Each tier adds to what the variable already holds. A tier
    // followed by another closes with a bare "end", the last with "end;".
    QTest::newRow("card-sale commission counted apart")
        << ScriptInputs{"总钟",
                        "总钟",
                        {},
                        {},
                        {},
                        {"(售卡业绩>=1000)and(售卡业绩<2000)\\提成比例\\0.05", "(售卡业绩>=2000)"
                                                                               "\\提成比例\\0.08"},
                        true}
        << CRLF + CRLF +
               lines({" VarMoney := cdsMainData.FieldByName('售卡|业绩').AsCurrency;", "",
                      "if (VarMoney>=1000)and(VarMoney<2000) then", "begin",
                      "   VarDeductNamedClock  :=  VarMoney * (0.05) +  VarDeductNamedClock ;", "end",
                      "else if (VarMoney>=2000) then", "begin",
                      "   VarDeductNamedClock  :=  VarMoney * (0.08) +  VarDeductNamedClock ;", "end;"}) +
               CRLF + CRLF;

    QTest::newRow("a rate of blanks leaves empty parentheses")
        << ScriptInputs{"总钟", "总钟", {}, {}, {}, {"(售卡业绩>1)\\提成比例\\  "}, false}
        << CRLF + CRLF +
               lines({" VarMoney := cdsMainData.FieldByName('售卡|业绩').AsCurrency;", "",
                      "if (VarMoney>1) then", "begin", "   VarSumDeduct  :=  VarMoney * () +  VarSumDeduct ;",
                      "end;"}) +
               CRLF + CRLF;

    QTest::newRow("empty judging type replaces nothing")
        << ScriptInputs{"", "总钟", {}, {}, {"(总钟>1)\\总钟\\1"}, {}, false}
        << CRLF + CRLF + CRLF + CRLF +
               lines({"if (总钟>1) then", "begin", "  VarSumDeduct :=  VarClock * (1);", "end;"});
}

void ScriptGeneratorTest::body()
{
    QFETCH(ScriptInputs, in);
    QFETCH(QString, body);
    ScriptGenerator g;
    // A fresh generator for each row, so no variable name carries over from the row before.
    QCOMPARE(bodyOf(g.Generate(in)), body);
}

void ScriptGeneratorTest::unknownSelectorKeepsVariableOfLastGeneration()
{
    ScriptGenerator g;
    ScriptInputs in{"足浴", "点钟", {"a"}, {}, {"(足浴>1)\\点钟\\1"}, {}, false};
    // Before any known type the judging variable is empty, and field names end in "|".
    QCOMPARE(bodyOf(g.Generate(in)),
             lines({" :=  cdsMainData.FieldByName('a|').AsCurrency;", "", "", "", "if (>1) then", "begin",
                    "  VarSumDeduct :=  VarNamedClock * (1);", "end;"}));
    // The order matters here: 加钟 sets the judging variable, and the unknown type that follows
    // leaves it in place. The type part of the field name isn't kept, so the field is 'a|' again.
    in.type = "加钟";
    g.Generate(in);
    in.type = "足浴";
    QVERIFY(bodyOf(g.Generate(in)).startsWith(" VarAddClock  :=  cdsMainData.FieldByName('a|').AsCurrency;"));
    // The name is held with a blank on either side, which is where the two blanks before ":=" come
    // from.
    QCOMPARE(g.typeIF(), QStringLiteral(" VarAddClock "));
}

void ScriptGeneratorTest::lineWithoutThreeSegmentsNamesIt()
{
    ScriptGenerator g;
    // The first case puts a good rule before the bad one, so the message has to pick out the right
    // line. "(总钟>2)\5" has two segments, "(售卡业绩>1)" just one.
    for (const ScriptInputs& in :
         {ScriptInputs{"总钟", "总钟", {}, {}, {"(总钟>1)\\总钟\\1", "(总钟>2)\\5"}, {}, false},
          ScriptInputs{"总钟", "总钟", {}, {}, {}, {"(售卡业绩>1)"}, false}}) {
        try {
            g.Generate(in);
            // Reached only if Generate() returns normally; QFAIL then leaves the whole test.
            QFAIL("no error for a line without three segments");
        } catch (const platform::Error& e) {
            const QString bad = in.rules.isEmpty() ? in.cardRules.last() : in.rules.last();
            QVERIFY2(e.message().contains(bad), qPrintable(e.message()));
        }
    }
}

void ScriptGeneratorTest::encoding_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("GBK") << 936 << "钟 a" << QByteArray("\xd6\xd3 a");
    // The character is two units in a QString but must give a single "?".
    QTest::newRow("GBK can't hold it") << 936 << QString::fromUtf8("x\xF0\x9F\x98\x80y") << QByteArray("x?y");
    QTest::newRow("UTF-8 starts with its mark") << 65001 << "钟" << QByteArray("\xEF\xBB\xBF\xE9\x92\x9F");
}

void ScriptGeneratorTest::encoding()
{
    QFETCH(int, codePage);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ScriptFile::encode(text, codePage), bytes);
}

// No application object is created: these tests work on strings, bytes and one kind of plain file.
QTEST_APPLESS_MAIN(ScriptGeneratorTest)
#include "ScriptGeneratorTest.moc"
