/*
 * Takes scripts through a full circle: generated() writes inputs out, ScriptInputsReader turns the
 * bytes back into inputs, and generating again must give the same bytes. Bytes are the measure
 * because a script doesn't hold all its inputs, such as categories that had no rules. The refusal
 * tests go the other way, damaging a good script in one place and expecting the number of the line
 * where it departs from the builder's form. kWorkedExample is the common source and stays
 * constant; tests that vary it change a copy.
 */
#include "rules/ScriptInputsReader.h"
#include "rules/ScriptFile.h"
#include "rules/ScriptGenerator.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/WorkedExample.h"

#include <QFile>
#include <QTest>

namespace {

QByteArray dataFile(const char* name)
{
    QFile f(QStringLiteral(QUANDEL_TEST_DATA_DIR "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray generated(const ScriptInputs& in, int codePage)
{
    // A new generator per call, so an earlier conversion can't lend its variable names to this
    // one.
    ScriptGenerator g;
    return ScriptFile::encode(g.Generate(in), codePage);
}

// Initialised before main() runs, so workedExample() must not depend on globals in other source
// files, whose order of initialisation isn't fixed.
const ScriptInputs kWorkedExample = testsupport::workedExample();

} // namespace

Q_DECLARE_METATYPE(ScriptInputs)

// A script the builder wrote reads back into the window's inputs; anything else is refused.
class ScriptInputsReaderTest : public QObject {
    Q_OBJECT
private slots:
    void workedExample();
    void emptyLists();
    void utf8Form_data();
    void utf8Form();
    void roundTrip_data();
    void roundTrip();
    void foreignScripts_data();
    void foreignScripts();
    void missingFile();
    void invalidBytes_data();
    void invalidBytes();
};

void ScriptInputsReaderTest::workedExample()
{
    const QByteArray bytes = dataFile("worked-example.gbk.txt");
    const ScriptInputs in = ScriptInputsReader::fromBytes(bytes, 936);
    QCOMPARE(in.type, kWorkedExample.type);
    QCOMPARE(in.typeCal, kWorkedExample.typeCal);
    QCOMPARE(in.goodsIF, kWorkedExample.goodsIF);
    QCOMPARE(in.goodsCal, kWorkedExample.goodsCal);
    QCOMPARE(in.rules, kWorkedExample.rules);
    QCOMPARE(in.cardRules, kWorkedExample.cardRules);
    // The worked example adds card commission to the same total as the turns, and that is what the
    // reader takes this value from.
    QCOMPARE(in.modelType, false);
    QCOMPARE(generated(in, 936), bytes);
}

void ScriptInputsReaderTest::emptyLists()
{
    const QByteArray bytes = dataFile("empty-lists.gbk.txt");
    const ScriptInputs in = ScriptInputsReader::fromBytes(bytes, 936);
    // Nothing in the script shows the selectors or categories: they come back as a fresh window has them.
    QCOMPARE(in.type, QStringLiteral("总钟"));
    QCOMPARE(in.typeCal, QStringLiteral("总钟"));
    QVERIFY(in.goodsIF.isEmpty() && in.goodsCal.isEmpty() && in.rules.isEmpty() && in.cardRules.isEmpty());
    // The same bytes come out of inputs with no categories at all, although ScriptGeneratorTest
    // makes this file from inputs that list 足疗 on both sides.
    QCOMPARE(generated(in, 936), bytes);
}

void ScriptInputsReaderTest::utf8Form_data()
{
    QTest::addColumn<bool>("mark");
    QTest::newRow("with the byte-order mark") << true;
    QTest::newRow("without it") << false;
}

void ScriptInputsReaderTest::utf8Form()
{
    QFETCH(bool, mark);
    ScriptInputs x = kWorkedExample;
    // The flower has no code in page 936, so this category survives just in the UTF-8 form.
    x.goodsIF = x.goodsCal = {QStringLiteral("🌸SPA"), QStringLiteral("足疗")};
    QByteArray bytes = generated(x, 65001);
    // Confirms the mark is there before three bytes are cut off below; otherwise the cut would eat
    // script text.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    if (!mark)
        bytes.remove(0, 3);
    const ScriptInputs in = ScriptInputsReader::fromBytes(bytes, 65001);
    QCOMPARE(in.goodsIF, x.goodsIF);
    // Compared with a fresh generation rather than with bytes, because the writer puts the mark
    // back even where the input had lost it.
    QCOMPARE(generated(in, 65001), generated(x, 65001));
}

void ScriptInputsReaderTest::roundTrip_data()
{
    QTest::addColumn<ScriptInputs>("x");
    QTest::newRow("worked example") << kWorkedExample;
    QTest::newRow("nothing") << ScriptInputs{"总钟", "总钟", {}, {}, {}, {}, false};
    QTest::newRow("count rules only, other types, several categories") << ScriptInputs{
        "点钟", "加钟", {"足疗", "O'Neil 房", "推拿"}, {"a"}, {"(点钟>1)\\加钟\\3", "(点钟<=1)\\加钟\\0.5"},
        {},     false};
    QTest::newRow("card-sale rules only, counted apart") << ScriptInputs{
        "总钟", "总钟",
        {},     {},
        {},     {"(售卡业绩>=1000)and(售卡业绩<2000)\\提成比例\\0.05", "(售卡业绩>=2000)\\提成比例\\0.08"},
        true};
    QTest::newRow("rules without categories")
        << ScriptInputs{"加钟", "点钟", {}, {}, {"(加钟=3)\\点钟\\7"}, {}, false};
    // With one list empty, its blank lines still hold its place, and that tells the reader which
    // side the remaining sum belongs to.
    QTest::newRow("judging categories only")
        << ScriptInputs{"总钟", "总钟", {"足疗"}, {}, {"(总钟>1)\\总钟\\1"}, {}, true};
    QTest::newRow("calculation categories only")
        << ScriptInputs{"总钟", "点钟", {}, {"足疗"}, {"(总钟>1)\\点钟\\1"}, {}, false};
    QTest::newRow("same type both sides")
        << ScriptInputs{"点钟", "点钟", {"x"}, {"y"}, {"(点钟>1)\\点钟\\1"}, {}, false};
    QTest::newRow("a line of another type keeps its name") << ScriptInputs{
        "总钟", "总钟", {"足疗"}, {"足疗"}, {"(点钟>=10)\\点钟\\5", "(总钟>1)\\总钟\\2"}, {}, false};
    // No variable belongs to these selectors, so their names aren't in the script and can't come
    // back. The card rule ends in a backslash: its third segment is empty but still counts as one.
    QTest::newRow("selectors naming no turn type") << ScriptInputs{
        "足浴", "全部", {"a"}, {"b"}, {"(足浴>1)\\全部\\1"}, {"(售卡业绩>1)\\提成比例\\"}, false};
    // In page 936 the flower is written as "?", so the category read back differs from the one put
    // in while the bytes still agree.
    QTest::newRow("faulty entries are read back as they are") << ScriptInputs{
        "总钟", "总钟", {"", "足疗 "}, {"🌸SPA"}, {"(总钟≥10)\\总钟\\５"}, {"(售卡业绩>1)\\提成比例\\5%"},
        false};
    QTest::newRow("many tiers") << [] {
        ScriptInputs in{"总钟", "点钟", {"足疗", "推拿"}, {"足疗"}, {}, {}, true};
        // From (总钟>=0)and(总钟<5) paying 1 up to (总钟>=195)and(总钟<200) paying 40.
        for (int i = 0; i < 40; ++i)
            in.rules
                << QStringLiteral("(总钟>=%1)and(总钟<%2)\\点钟\\%3").arg(i * 5).arg(i * 5 + 5).arg(i + 1);
        // Thresholds fall from 10000 at 0.09 to 1000 at 0.00. In an else-if chain the first match
        // wins, so the highest must come first.
        for (int i = 0; i < 10; ++i)
            in.cardRules << QStringLiteral("(售卡业绩>=%1)\\提成比例\\0.0%2").arg(1000 * (10 - i)).arg(9 - i);
        return in;
    }();
}

void ScriptInputsReaderTest::roundTrip()
{
    QFETCH(ScriptInputs, x);
    const QByteArray bytes = generated(x, 936);
    const ScriptInputs in = ScriptInputsReader::fromBytes(bytes, 936);
    QCOMPARE(generated(in, 936), bytes);
    // Without count rules no sums are written, so there are no categories to compare. Sizes are
    // checked instead of texts because names may have changed on the way, as "?" for the flower
    // does.
    if (!x.rules.isEmpty()) {
        QCOMPARE(in.goodsIF.size(), x.goodsIF.size());
        QCOMPARE(in.rules.size(), x.rules.size());
    }
    QCOMPARE(in.cardRules, x.cardRules);
    // modelType shows only in which variable receives card commission, so a script without card
    // rules can't tell it.
    if (!x.cardRules.isEmpty())
        QCOMPARE(in.modelType, x.modelType);
}

void ScriptInputsReaderTest::foreignScripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("line");

    // Each row edits its own copy, because QString::replace() changes the string it is called on.
    // The expected number is that of the first line that doesn't fit.
    ScriptGenerator g;
    const QString worked = g.Generate(kWorkedExample);
    QTest::newRow("not a script") << QStringLiteral("hello") << 1;
    QTest::newRow("head edited") << QString(worked).replace(QStringLiteral("2.非技术人员"),
                                                            QStringLiteral("2.技术人员"))
                                 << 5;
    QTest::newRow("line ends of LF only")
        << QString(worked).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) << 1;
    QTest::newRow("a statement added")
        << QString(worked).replace(QStringLiteral("end;\r\n\r\n VarMoney"),
                                   QStringLiteral("end;\r\nVarMonth := 1;\r\n\r\n VarMoney"))
        << 89;
    QTest::newRow("an amount edited by hand")
        << QString(worked).replace(QStringLiteral("VarClock * (8);"), QStringLiteral("VarClock * (8) + 1;"))
        << 87;
    // The builder strips blanks from conditions, so it can't have written this one.
    QTest::newRow("a condition with blanks")
        << QString(worked).replace(QStringLiteral("(VarClock>=20)"), QStringLiteral("(VarClock >= 20)"))
        << 85;
    QTest::newRow("foot missing") << worked.left(worked.indexOf(QStringLiteral("  SetCurrency"))) << 100;
    QTest::newRow("text after End.") << worked + QStringLiteral("// note\r\n") << 104;
}

void ScriptInputsReaderTest::foreignScripts()
{
    QFETCH(QString, script);
    QFETCH(int, line);
    const auto error = testsupport::errorOf([&] { ScriptInputsReader::fromText(script); });
    // Must come before the next checks, which dereference the optional.
    QVERIFY(error);
    QVERIFY2(error->contains(QStringLiteral("不是阶梯生成器写出的脚本")), qPrintable(*error));
    QVERIFY2(error->contains(QStringLiteral("第%1行").arg(line)), qPrintable(*error));
}

void ScriptInputsReaderTest::missingFile()
{
    const auto error = testsupport::errorOf(
        [] { ScriptInputsReader::fromFile(QStringLiteral("/nonexistent/阶梯.txt"), 936); });
    QVERIFY(error);
    QVERIFY2(error->contains(QStringLiteral("/nonexistent/阶梯.txt")), qPrintable(*error));
}

void ScriptInputsReaderTest::invalidBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<int>("line");

    // Each refused with its line: "?" in place of the bytes would read as another category, and 生成阶梯
    // would then write a file other than the one opened.
    const QByteArray gbk = dataFile("worked-example.gbk.txt");
    // Counts line ends before the position and adds one. Counting raw bytes works in both
    // encodings, since a line feed is never part of a longer character in either.
    const auto lineOf = [](const QByteArray& bytes, qsizetype at) {
        return int(bytes.left(at).count('\n')) + 1;
    };
    const QByteArray foot = QByteArray("\xD7\xE3"); // 足 in code page 936
    QByteArray replaced = gbk;
    // Replaces all occurrences, while the expected line is that of the first: reading has to stop
    // there.
    replaced.replace(foot, QByteArray("\xFF\x41"));
    QTest::newRow("足 replaced by FF 41") << replaced << 936 << lineOf(gbk, gbk.indexOf(foot));
    // The script ends with a line break, so the stray byte stands alone on a line after the last.
    // It announces a second byte that never comes.
    QTest::newRow("a lead byte cut off at the end") << gbk + "\x81" << 936 << lineOf(gbk, gbk.size()) + 0;
    QByteArray utf8 = generated(kWorkedExample, 65001);
    const QByteArray foot8 = QStringLiteral("足").toUtf8();
    const int footLine8 = lineOf(utf8, utf8.indexOf(foot8));
    QTest::newRow("FF in UTF-8") << QByteArray(utf8).replace(foot8, "\xFF\x41\x41") << 65001 << footLine8;
    // C0 AF is a two-byte spelling of a one-byte character, which UTF-8 forbids even though the
    // bit pattern could be decoded.
    QTest::newRow("overlong UTF-8") << QByteArray(utf8).replace(foot8, "\xC0\xAF\x41") << 65001 << footLine8;
    // ED A0 80 would be half of a surrogate pair, also forbidden. The mark at the start makes the
    // bytes UTF-8 although 936 is passed.
    QTest::newRow("UTF-8 by its mark in a 936 deployment")
        << QByteArray(utf8).replace(foot8, "\xED\xA0\x80") << 936 << footLine8;
}

void ScriptInputsReaderTest::invalidBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, codePage);
    QFETCH(int, line);
    const auto error = testsupport::errorOf([&] { ScriptInputsReader::fromBytes(bytes, codePage); });
    QVERIFY(error);
    QVERIFY2(error->contains(QStringLiteral("第%1行有代码页").arg(line)), qPrintable(*error));
    QVERIFY2(error->contains(QStringLiteral("无效的字节")), qPrintable(*error));
}

QTEST_APPLESS_MAIN(ScriptInputsReaderTest)
#include "ScriptInputsReaderTest.moc"
