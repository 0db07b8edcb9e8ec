#include "rules/RuleLines.h"
#include "script/ScriptEvaluator.h"
#include "rules/ScriptFile.h"
#include "rules/ScriptGenerator.h"
#include "script/ScriptReader.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "tests/support/WorkedExample.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Free Pascal stands in for the host: each script of the table is compiled with fpc -Mdelphi and a small
// unit in place of the host's data sets (tests/data/hoststandin.pas), then run on sets of figures. The
// reader must refuse exactly what the compiler refuses, on the same line, and the evaluator must give
// every result the compiled program gives.
namespace {

// Used for the script bytes, the names in the figures file and the keys of the figure sets. The
// three must stay on one page, or a field would not be found under its name.
constexpr int kCodePage = 936;

// The order matters: random sessions pick freely from the first six and use the last one only as a
// slip, because the page cannot hold its emoji. The apostrophe in the sixth is there because a
// Pascal string literal has to double it.
const QStringList kCategories{"足疗", "推拿", "按摩", "SPA", "采耳", "O'Neil 房", "🌸SPA"};

// Every field a script of the table may read, by its name as the host sees it (after the code page).
QStringList fieldNames()
{
    QStringList names{RuleLines::cardSaleField()};
    for (const QString& c : kCategories)
        for (const RuleLines::TurnType& t : RuleLines::turnTypes())
            names << c + u'|' + t.suffix;
    // The round trip gives the keys the same losses that the script text suffers in its file, so a
    // category with an emoji is still looked up under the name the script ends up asking for.
    for (QString& n : names)
        n = platform::CodePage::decode(platform::CodePage::encode(n, kCodePage), kCodePage);
    return names;
}

// Sets of figures: zero, small and fractional counts, large values, and one that lacks fields.
QList<QHash<QString, Currency>> figureSets()
{
    QList<QHash<QString, Currency>> sets;
    // A fixed seed gives the same figures on each run, so a failure can be repeated. The draws
    // follow the order of the names, and a new field changes the ones after it.
    QRandomGenerator r(2026);
    const QStringList names = fieldNames();
    // The four lists are taken in turn by set number, while the turnovers are indexed directly, so
    // the loop bound must not exceed their seven entries. Set 4, for example, pairs zero counts
    // with the turnover 900000000000000.
    const QList<QStringList> counts{{"0"},
                                    {"5", "10", "15", "20", "25", "9", "12"},
                                    {"9.5", "19.9999", "0.0001"},
                                    {"10000000000", "123456789", "20"}};
    const QStringList turnovers{"0", "999.99", "2000", "123456.789", "900000000000000", "0.003", "1500"};
    for (int s = 0; s < 7; ++s) {
        QHash<QString, Currency> set;
        for (const QString& n : names) {
            if (n == RuleLines::cardSaleField())
                set.insert(n, *Currency::fromText(turnovers[s]));
            else {
                const QStringList& c = counts[s % counts.size()];
                set.insert(n, *Currency::fromText(c[r.bounded(int(c.size()))]));
            }
        }
        // Scripts that read either removed field should end as MISSING on both sides; scripts that
        // read neither still give a result from this set.
        if (s == 6) {
            set.remove(RuleLines::cardSaleField());
            set.remove(QStringLiteral("推拿|次数"));
        }
        sets << set;
    }
    // At and around the bounds of the progressive ladders below, every count alike.
    const QList<std::pair<const char*, const char*>> bounds{
        {"0.5", "4999.99"}, {"99", "5000"},    {"99.5", "5000.01"}, {"100", "9999.99"},
        {"149.5", "10000"}, {"199", "12000"}, {"199.5", "1000.01"}, {"200", "3000.01"}};
    // These eight follow the seven sets above, so an accepted script is run fifteen times. Counts
    // of 99, 99.5 and 100 stand below, between and on the edges of a tier that ends before 100.
    for (const auto& [count, turnover] : bounds) {
        QHash<QString, Currency> set;
        for (const QString& n : names)
            set.insert(n, *Currency::fromText(QString::fromLatin1(n == RuleLines::cardSaleField() ? turnover : count)));
        sets << set;
    }
    return sets;
}

// The line break before the foot keeps an unclosed quote on the body's last line from running on
// into the foot. Error lines are counted from the top of the head, not of the body.
QString handWritten(const QString& body)
{
    return ScriptGenerator::HeadText() + body + QStringLiteral("\r\n") + ScriptGenerator::FootText();
}

// A session as a new operator might enter it: categories, tiers picked and typed, rates as people type
// them, now and then a slip.
ScriptInputs randomSession(QRandomGenerator& r)
{
    // Each call advances the shared generator, so an added or removed draw changes what follows,
    // later sessions included. The list must not be empty.
    const auto pick = [&](const QStringList& l) { return l[r.bounded(int(l.size()))]; };
    const auto chance = [&](int percent) { return int(r.bounded(100)) < percent; };
    const QStringList types = RuleLines::turnTypeNames();
    ScriptInputs in;
    QString typeWhenEntered = pick(types);
    in.type = chance(10) ? pick(types) : typeWhenEntered; // changed after the tiers were entered
    if (chance(5))
        in.type = pick({"总钟 ", "全部", ""});
    in.typeCal = chance(5) ? pick({"全部", ""}) : pick(types);
    // The two lists are drawn independently, one to three entries each, so they may differ and may
    // hold the same category twice.
    for (QStringList* goods : {&in.goodsIF, &in.goodsCal}) {
        const int n = 1 + int(r.bounded(3));
        for (int i = 0; i < n; ++i)
            *goods << (chance(6) ? pick({"", "足疗 ", "🌸SPA"}) : pick(kCategories.mid(0, 6)));
    }
    if (chance(30))
        in.goodsCal = in.goodsIF;
    // The repeated entry makes that operator twice as likely as the others. The slips below are
    // look-alike or reversed signs and a blank.
    const QStringList ops{">=", ">=", ">", "<", "<=", "="};
    const QStringList slips{"≥", "=>", "＞", "》", " ", "=<"};
    const int tiers = int(r.bounded(5));
    int bound = int(r.bounded(3)) * 5;
    for (int i = 0; i < tiers; ++i) {
        // Each tier starts where the one before it ended. From a bound of 5 and a draw of 3, next
        // is 13: this tier covers 5 to 13 and the following one starts at 13.
        const int next = bound + 5 + int(r.bounded(10));
        // Braced initialisers are evaluated left to right, which keeps the order of the draws
        // fixed. The tier carries the type as first entered, even when the session's type was
        // changed afterwards.
        RuleLines::CountFields f{
            typeWhenEntered, chance(8) ? pick(slips) : pick(ops), QString::number(bound), "", "",
            in.typeCal,      QString::number(1 + r.bounded(40))};
        // Tiers before the last are closed above; the last stays open in about seven cases out of
        // ten.
        if (i + 1 < tiers || chance(30)) {
            f.symbol2 = pick({"<", "<=", "<"});
            f.num2 = QString::number(next);
        }
        // Twenty nines do not fit a 64-bit integer.
        if (chance(4))
            f.num1 = "99999999999999999999";
        // The largest whole amount a four-decimal 64-bit Currency can hold, so multiplying it by a
        // count of 2 already overflows.
        if (chance(5))
            f.money = "922337203685477";
        in.rules << *RuleLines::countRuleLine(f);
        bound = next;
    }
    // Mixes plain rates with a percent sign, a decimal comma, full-width digits, a trailing wide
    // space and blanks, to see that the resulting script is judged alike on both sides.
    const QStringList rates{"0.05", "0.08", ".05", "5%",      "0,05", "０．０５", "0.05　",
                            "0.1",  "1",    "10",  "0.12345", "5.",   "  "};
    const int cards = int(r.bounded(3));
    for (int i = 0; i < cards; ++i) {
        RuleLines::CardFields f{pick({">=", ">", ">="}), QString::number(1000 * (i + 1)), "", "",
                                chance(60) ? pick({"0.05", "0.08", "0.1", "0.03"}) : pick(rates)};
        if (i + 1 < cards) {
            f.symbol2 = "<";
            f.sale2 = QString::number(1000 * (i + 2));
        }
        in.cardRules << *RuleLines::cardRuleLine(f);
    }
    in.modelType = chance(50);
    return in;
}

// What a run gave: "RESULT a b" (counts), "MISSING", or "FAULT".
QString evaluatorOutcome(const Script::Program& p, const QHash<QString, Currency>& figures)
{
    try {
        const Evaluation e = ScriptEvaluator::run(p, figures);
        // Raw values are printed, so the comparison is exact to the last unit. The layout must
        // match the line the compiled program prints.
        return QStringLiteral("RESULT %1 %2").arg(e.sumDeduct.raw()).arg(e.deductNamedClock.raw());
    } catch (const platform::Error& e) {
        // The outcome hangs on the wording of the message: without "not found" in it, a missing
        // field would count as a FAULT and no longer match the program's exit code 3.
        return e.message().contains(QStringLiteral("not found")) ? QStringLiteral("MISSING")
                                                                 : QStringLiteral("FAULT");
    }
}

} // namespace

// Qt Test calls initTestCase once, then crossCheck once for each row that crossCheck_data adds.
// The members filled by the setup are only read afterwards, apart from the serial number.
class FreePascalCrossCheckTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void crossCheck_data();
    void crossCheck();

private:
    // Compiles script into a program; true when the compiler accepts it, with its messages in output.
    bool compile(const QByteArray& script, const QString& name, QString* output, QString* program);
    // Gives the outcome in the same words as evaluatorOutcome, or TIMEOUT, which the evaluator
    // never returns and which therefore fails the comparison.
    QString run(const QString& program, const QHash<QString, Currency>& figures, const QString& name);

    QString m_fpc;
    // Holds sources, programs, units and figures, and is deleted together with the test object.
    QTemporaryDir m_dir;
    QList<QHash<QString, Currency>> m_figures;
    // Gives each row its own file names, so a program left by an earlier row cannot pass for the
    // result of this compilation.
    int m_serial = 0;
};

void FreePascalCrossCheckTest::initTestCase()
{
    m_fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
    // A skip here leaves out the whole class instead of failing it.
    if (m_fpc.isEmpty())
        QSKIP("Free Pascal (fpc) is not installed: scripts/setup-debian.sh installs it");
    QVERIFY(m_dir.isValid());
    QVERIFY(QFile::copy(QStringLiteral(QUANDEL_TEST_DATA_DIR "/hoststandin.pas"),
                        m_dir.filePath("hoststandin.pas")));
    m_figures = figureSets();
}

void FreePascalCrossCheckTest::crossCheck_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("sameLine"); // the compiler names the same line

    ScriptGenerator g;
    const ScriptInputs worked = testsupport::workedExample();
    QTest::newRow("worked example") << g.Generate(worked) << true;
    ScriptInputs apart = worked;
    apart.modelType = true;
    QTest::newRow("worked example, counted apart") << g.Generate(apart) << true;
    QTest::newRow("head and foot alone")
        << g.Generate(ScriptInputs{"总钟", "总钟", {}, {}, {}, {}, false}) << true;
    // Aims at products with more than four decimals: a count of 9.5 at 0.0001 is 0.00095, and a
    // turnover of 0.003 at 0.05 is 0.00015. Both lie halfway between two storable values.
    QTest::newRow("rounding when stored") << g.Generate(ScriptInputs{"总钟",
                                                                     "总钟",
                                                                     {"足疗"},
                                                                     {"足疗"},
                                                                     {"(总钟>=0)\\总钟\\0.0001"},
                                                                     {"(售卡业绩>0)\\提成比例\\0.05"},
                                                                     false})
                                          << true;
    QTest::newRow("amount at the edge of the range")
        << g.Generate(ScriptInputs{
               "总钟", "点钟", {"推拿"}, {"推拿"}, {"(总钟>=0)\\点钟\\922337203685477"}, {}, false})
        << true;

    QRandomGenerator r(120);
    // Each session has its own generator object, so nothing left in one can reach the next row.
    for (int i = 0; i < 30; ++i) {
        ScriptGenerator fresh;
        QTest::addRow("session %d", i) << fresh.Generate(randomSession(r)) << true;
    }

    // 超额累进 on both pages: bands, gaps, a closed top, strict bounds, counted apart.
    const auto progressive = [](ScriptInputs in) {
        // The inputs come in by value, so the worked example itself stays unchanged.
        in.countKind = in.cardKind = RuleLines::TierKind::Progressive;
        return in;
    };
    QTest::newRow("progressive, worked example") << g.Generate(progressive(worked)) << true;
    QTest::newRow("progressive, 1-99 at 6 and 100 on at 8; 5000-10000 at 3% and 10000 on at 5%")
        << g.Generate(progressive(ScriptInputs{"总钟",
                                               "总钟",
                                               {"足疗"},
                                               {"足疗"},
                                               {"(总钟>=1)and(总钟<100)\\总钟\\6", "(总钟>=100)\\总钟\\8"},
                                               {"(售卡业绩>=5000)and(售卡业绩<10000)\\提成比例\\0.03",
                                                "(售卡业绩>=10000)\\提成比例\\0.05"},
                                               false}))
        << true;
    // The gap from 100 to 150 and the closed top at 200 are met by the bound sets with counts of
    // 149.5, 199.5 and 200.
    QTest::newRow("progressive, bands with a gap, counted apart")
        << g.Generate(progressive(ScriptInputs{"总钟",
                                               "总钟",
                                               {"足疗", "推拿"},
                                               {"足疗", "推拿"},
                                               {"(总钟>=1)and(总钟<100)\\总钟\\6", "(总钟>=150)and(总钟<200)\\总钟\\8"},
                                               {"(售卡业绩>1000)and(售卡业绩<=2000)\\提成比例\\0.1",
                                                "(售卡业绩>3000)\\提成比例\\0.2"},
                                               true}))
        << true;
    // The count tiers are listed from the top down and the card tiers from the bottom up, so both
    // orders are covered.
    QTest::newRow("progressive, requested turns, open below")
        << g.Generate(progressive(ScriptInputs{"点钟",
                                               "点钟",
                                               {"SPA"},
                                               {"SPA"},
                                               {"(点钟>99)\\点钟\\8.5", "(点钟<=99)\\点钟\\6"},
                                               {"(售卡业绩<5000)\\提成比例\\0.01",
                                                "(售卡业绩>=5000)and(售卡业绩<10000)\\提成比例\\0.03333",
                                                "(售卡业绩>=10000)\\提成比例\\0.05"},
                                               false}))
        << true;
    QRandomGenerator pr(31);
    // Tries up to sixty sessions and stops once twelve are accepted. The counter moves only when a
    // row is added, so row numbers have no holes.
    for (int i = 0, made = 0; i < 60 && made < 12; ++i) {
        ScriptInputs in = progressive(randomSession(pr));
        // Replaced after the session is drawn, which leaves the sequence of draws as it was.
        in.goodsCal = in.goodsIF;
        in.typeCal = in.type;
        try {
            ScriptGenerator fresh;
            // Generated before the row is added, so that a refusal leaves no row without data.
            const QString script = fresh.Generate(in);
            QTest::addRow("progressive session %d", made++) << script << true;
        } catch (const platform::Error&) {
            // not bands: the checks refuse such entries
        }
    }

    // The verdicts are the compiler's; the "Refused." heading is only a note. Among the accepted
    // bodies, 5. + 5.e1 + 1e3 + $10 + &7 is 5 + 50 + 1000 + 16 + 7 = 1078, 7 div 2 + 7 mod 3 is 3
    // + 1 = 4, and the four character codes in decimal, hex, octal and binary are all 65, the
    // letter A. Dividing 100 by VarClock meets a zero count in the first set, which compares
    // faults at run time.
    const QStringList bodies{
        "VarClock := cdsMainData.FieldByName('足疗|次数').AsCurrency;\r\n"
        "VarMoney := cdsMainData.FieldByName('售卡|业绩').AsCurrency;\r\n"
        "if (VarClock >= 10) or not (VarMoney < 1000) then\r\nbegin\r\n"
        "  if VarClock > 20 then VarSumDeduct := VarClock * 8 + VarMoney * 0.01 else VarSumDeduct := "
        "VarClock / 3 * 7;\r\n"
        "  VarDeductNamedClock := VarMoney / 7 - (VarClock - 1) * 0.333;\r\nend\r\n"
        "else VarSumDeduct := -VarClock * (1/3);",
        "VarMoney := cdsMainData.FieldByName('售卡|业绩').AsCurrency;\r\n"
        "VarSumDeduct := VarMoney * (1000.0 / 3); VarDeductNamedClock := VarMoney * (5/100) + 0.00015 * 3;",
        "VarMoney := cdsMainData.FieldByName('售卡|业绩').AsCurrency; VarSumDeduct := VarMoney * VarMoney * "
        "0.0001;",
        "VarMoney := cdsMainData.FieldByName('售卡|业绩').AsCurrency; VarSumDeduct := -VarMoney * 0.05 - "
        "-2.5;",
        "VarClock := cdsMainData.FieldByName('足疗|次数').AsCurrency; VarSumDeduct := 100 / VarClock;",
        "IF GetCurrency('VarMonth', aChar, aNumber) = 0 THEN vArSuMdEdUcT := 5. + 5.e1 + 1e3 + $10 + &7;",
        "{ a } (* b *) ;; begin end; if (VarClock > 1) xor (VarClock < 1) then else VarSumDeduct := 4;",
        "VarSex := 'a''b'; if VarSex = 'a''b' then VarSumDeduct := 7 div 2 + 7 mod 3;",
        "if (VarClock > 1) = False then VarSumDeduct := 1;\r\nEnd.\r\n≥ not read",
        "VarSex := #65#$41#&101#%1000001'b'; if VarSex = 'AAAAb' then VarSumDeduct := 3;",
        // Refused.
        "if VarClock >= 10 and VarClock < 20 then VarSumDeduct := 1;",
        "if VarClock > 1 then VarSumDeduct := 1; else VarSumDeduct := 2;",
        "VarSumDeduct := 'x';",
        "VarSumDeduct := (VarClock > 1) + 1;",
        "VarSumDedukt := 1;",
        "VarSumDeduct := VarClock div 2;",
        "VarSumDeduct := VarClock * (1 / 0);",
        "VarSumDeduct := VarClock * (922337203685478);",
        "VarSumDeduct := 1",
        "VarSex := 'abc;",
        "VarSex := #4294967296;",
        "VarSex := #$110000;",
        "VarSex := #;",
    };
    // Rows are named by position, so inserting a body renumbers those after it. In the first
    // refused body, "and" binds tighter than the comparisons, so Pascal reads 10 and VarClock as
    // one operand.
    for (int i = 0; i < bodies.size(); ++i)
        QTest::addRow("hand-written %d", i) << handWritten(bodies[i]) << true;
    // The compiler names the end of the file; the reader names where the comment starts.
    QTest::newRow("comment without end") << handWritten("{ a note\r\nVarSumDeduct := 1;") << false;
}

bool FreePascalCrossCheckTest::compile(const QByteArray& script, const QString& name, QString* output,
                                       QString* program)
{
    const QString source = m_dir.filePath(name + ".pas");
    QFile f(source);
    // Written without text mode, so line ends reach the compiler unchanged. A failed write aborts
    // the test program, since a false return would be taken for a refused script.
    if (!f.open(QIODevice::WriteOnly) || f.write(script) != script.size())
        qFatal("cannot write %s", qPrintable(source));
    f.close();
    *program = m_dir.filePath(name);
    const QString units = m_dir.filePath(name + ".units");
    QDir().mkpath(units);
    QProcess fpc;
    fpc.setWorkingDirectory(m_dir.path());
    // Messages from both channels are joined, so the search for the error line works whichever one
    // the compiler uses.
    fpc.setProcessChannelMode(QProcess::MergedChannels);
    fpc.start(m_fpc,
              {"-Mdelphi", "-Fahoststandin", "-Fu" + m_dir.path(), "-FU" + units, "-o" + *program, source});
    if (!fpc.waitForFinished(120000))
        qFatal("fpc did not finish within two minutes");
    *output = QString::fromLocal8Bit(fpc.readAll());
    return fpc.exitStatus() == QProcess::NormalExit && fpc.exitCode() == 0 && QFile::exists(*program);
}

QString FreePascalCrossCheckTest::run(const QString& program, const QHash<QString, Currency>& figures,
                                      const QString& name)
{
    // One line per field: F, the encoded name in hex, the raw value. Hex keeps a name with spaces
    // or multi-byte characters in one piece. The hash has no fixed order, so the lines have none
    // either.
    QByteArray lines;
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        lines += "F " + platform::CodePage::encode(it.key(), kCodePage).toHex() + ' ' +
                 QByteArray::number(it->raw()) + '\n';
    const QString path = m_dir.filePath(name + ".figures");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(lines) != lines.size())
        qFatal("cannot write %s", qPrintable(path));
    f.close();
    QProcess p;
    p.start(program, {path});
    // Also false when the program cannot be started. The second wait lets the killed process end
    // before its object is destroyed.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("TIMEOUT");
    }
    // Only the last line that is not empty counts, and trimming removes a carriage return.
    const QStringList out = QString::fromLatin1(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && !out.isEmpty() &&
        out.last().startsWith("RESULT"))
        return out.last().trimmed();
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 3)
        return QStringLiteral("MISSING");
    // Covers a crash, any other exit code, and a normal exit without a RESULT line.
    return QStringLiteral("FAULT");
}

void FreePascalCrossCheckTest::crossCheck()
{
    QFETCH(QString, script);
    QFETCH(bool, sameLine);
    // Both sides start from these same bytes, so a character lost in encoding is lost for both.
    const QByteArray bytes = ScriptFile::encode(script, kCodePage);
    const QString name = QStringLiteral("s%1").arg(++m_serial);
    QString output, program;
    const bool compiled = compile(bytes, name, &output, &program);

    // The reader reads what the file holds, as the compiler does.
    ScriptError error;
    const auto read = ScriptReader::read(ScriptFile::decode(bytes, kCodePage), &error);
    QVERIFY2(read.has_value() == compiled,
             qPrintable(QStringLiteral("compiler %1, reader %2\n%3\n%4")
                            .arg(compiled ? "accepts" : "refuses", read ? "accepts" : "refuses", error.text(),
                                 output)));
    if (!compiled) {
        // From a message such as s5.pas(12,4) Error, this captures 12. Warnings do not match, and
        // the first error in the output is the one used.
        const auto m = QRegularExpression(QStringLiteral("\\((\\d+)(,\\d+)?\\) (Error|Fatal)")).match(output);
        // A refusal without a source line, such as a failure to link, fails the row here instead
        // of passing as a refused script.
        QVERIFY2(m.hasMatch(), qPrintable(output));
        if (sameLine)
            QVERIFY2(m.captured(1).toInt() == error.line, qPrintable(error.text() + u'\n' + output));
        return;
    }
    // Reached only when both sides accepted the script, so the program exists and the reader's
    // result holds a value. The first set that differs ends the row.
    for (int k = 0; k < m_figures.size(); ++k) {
        const QString host = run(program, m_figures[k], name);
        QCOMPARE(evaluatorOutcome(*read, m_figures[k]), host);
    }
}

// Creates a core application without a display. The moc file is included below because the class
// with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(FreePascalCrossCheckTest)
#include "FreePascalCrossCheckTest.moc"
