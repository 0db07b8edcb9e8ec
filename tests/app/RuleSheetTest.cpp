/*
 * Checks the sheet that puts commission rules into words, first as plain text and then as the PDF
 * or print job made from it. RuleSheet::of turns inputs into a sheet, and the sheet's text() is
 * both tested itself and used as the yardstick for what the printed pages must hold. Finished
 * files are read back with poppler's pdftotext, pdfinfo and pdffonts, which have to be installed
 * where the tests run. Each test row works in its own folder, held by m_dir.
 */
#include "rules/RuleSheet.h"
#include "app/RuleSheetPrinter.h"
#include "platform/ExePath.h"
#include "rules/ScriptInputsReader.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/ExeDir.h"
#include "tests/support/NextModal.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// The Windows code page for GBK. The example file is read with it and each sheet here is built
// with it.
constexpr int kCodePage = 936;
// Fixed, so that the expected text doesn't depend on the day of the run. The one-digit month and
// day show that the sheet writes them without a leading zero.
const QDate kDate(2025, 3, 8);

ScriptInputs workedExample()
{
    // The data folder is a macro from the build and must expand to a string literal, since it is
    // joined to the file name at compile time.
    return ScriptInputsReader::fromFile(QStringLiteral(QUANDEL_TEST_DATA_DIR "/worked-example.gbk.txt"),
                                        kCodePage);
}

ScriptInputs counting(const QStringList& rules, const QStringList& cardRules = {})
{
    ScriptInputs in;
    in.type = in.typeCal = QStringLiteral("总钟");
    in.goodsIF = in.goodsCal = QStringList{QStringLiteral("足疗")};
    in.rules = rules;
    in.cardRules = cardRules;
    return in;
}

// What a poppler tool prints for args; empty when it doesn't end well within a minute.
QString poppler(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    // This is also false when the tool can't be started. After kill() the second wait lets the
    // process end before p is destroyed.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& path)
{
    // The last "-" sends the text to standard output, where poppler() reads it, and the encoding
    // matches its fromUtf8.
    return poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                 QStringLiteral("UTF-8"), path, QStringLiteral("-")});
}

QString withoutBlanks(QString s)
{
    // s is a copy, so the caller's text stays whole. \s also takes the form feeds that pdftotext
    // puts between pages, so a line broken by a page end is still found.
    return s.remove(QRegularExpression(QStringLiteral("\\s+")));
}

// The first of lines that text doesn't hold after the ones before it, blanks and line breaks ignored (the
// page wraps long paragraphs); empty when it holds them all in order.
QString firstMissing(const QString& text, const QStringList& lines)
{
    const QString bare = withoutBlanks(text);
    // Moving past each match makes a repeated line count once per appearance: the worked example
    // says how it calculates once for turns and once for card sales, and both must be on the page.
    // Other text may stand between two lines, but not inside one.
    qsizetype from = 0;
    for (const QString& line : lines) {
        const qsizetype at = bare.indexOf(withoutBlanks(line), from);
        if (at < 0)
            return line.isEmpty() ? QStringLiteral("(empty)") : line;
        from = at + withoutBlanks(line).size();
    }
    return {};
}

QStringList nonEmptyLines(const QString& text)
{
    return text.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// Lets a QTest column carry ScriptInputs as a QVariant. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(ScriptInputs)

// The rule sheet: the current rules in words, on one A4 page, printed or saved as PDF.
class RuleSheetTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before and cleanup after each data row, not just each function, so no row
    // sees the files of another. A slot ending in _data supplies the rows for the slot it is named
    // after.
    void init();
    void cleanup();

    void workedExample();
    void sections_data();
    void sections();
    void workedExamplePdf();
    void pdfIsOneEmbeddedA4Page();
    void manyTiers_data();
    void manyTiers();
    void printerIsAPagedDevice();
    void failedExportLeavesNothing_data();
    void failedExportLeavesNothing();
    void printDialog_data();
    void printDialog();
    void defaultPdfPath_data();
    void defaultPdfPath();

private:
    // Set only between init and cleanup.
    std::unique_ptr<testsupport::ExeDir> m_dir;
};

void RuleSheetTest::init()
{
    m_dir = std::make_unique<testsupport::ExeDir>();
}

void RuleSheetTest::cleanup()
{
    m_dir.reset();
}

void RuleSheetTest::workedExample()
{
    // The :: is needed: inside the class the plain name means this test slot, not the function
    // that reads the file.
    const RuleSheet sheet = RuleSheet::of(::workedExample(), kDate, kCodePage);
    QCOMPARE(sheet.title, QStringLiteral("提成规则说明"));
    QCOMPARE(sheet.dateText(), QStringLiteral("2025年3月8日"));
    QVERIFY(sheet.counting);
    QCOMPARE(sheet.judging.turnType, QStringLiteral("总钟"));
    QCOMPARE(sheet.judging.categories, QStringList{QStringLiteral("足疗")});
    QCOMPARE(sheet.calculation.turnType, QStringLiteral("总钟"));
    QCOMPARE(sheet.calculation.categories, QStringList{QStringLiteral("足疗")});
    QCOMPARE(sheet.countTiers, (QStringList{QStringLiteral("总钟 10 钟及以上、不足 20 钟：每钟 5 元"),
                                            QStringLiteral("总钟 20 钟及以上：每钟 8 元")}));
    QCOMPARE(sheet.cardTiers, QStringList{QStringLiteral("售卡业绩 1000 元及以上：按 5% 提成")});
    QVERIFY(!sheet.cardSaleApart);
    QVERIFY(sheet.problems.isEmpty());
    // Both example sums can be checked by hand. For 30 turns the sheet pays all at the tier
    // reached, 30 × 8 = 240; the progressive way pays turns 10 to 19 at 5 and 20 to 30 at 8, so 10
    // × 5 + 11 × 8 = 138. For 1500 yuan it is 1500 × 0.05 = 75 against (1500 - 1000) × 0.05 = 25.
    QCOMPARE(sheet.text(),
             QStringLiteral("提成规则说明\n"
                            "日期：2025年3月8日\n"
                            "\n"
                            "一、钟数提成\n"
                            "判断档位：足疗的总钟合计。\n"
                            "计算提成：足疗的总钟合计。\n"
                            "计算方式：“按达到的档全额计算”。\n"
                            "各档从上往下比较，只用第一条符合的一档：\n"
                            "1. 总钟 10 钟及以上、不足 20 钟：每钟 5 元\n"
                            "2. 总钟 20 钟及以上：每钟 8 元\n"
                            "钟数提成 = 计算提成的钟数 × 所用一档的金额（全部钟数按同一档计，不分段累计）；"
                            "没有一档符合时，钟数提成为零。\n"
                            "例如 30 钟：现用“按达到的档全额计算”：30 钟 × 8 = 240；"
                            "换成“超额累进”：10 钟 × 5 + 11 钟 × 8 = 138\n"
                            "\n"
                            "二、售卡提成\n"
                            "计算方式：“按达到的档全额计算”。\n"
                            "各档从上往下比较，只用第一条符合的一档：\n"
                            "1. 售卡业绩 1000 元及以上：按 5% 提成\n"
                            "售卡提成 = 售卡业绩 × 所用一档的比例（全部业绩按同一档计，不分段累计）；"
                            "没有一档符合时，售卡提成为零。\n"
                            "例如 1500 元：现用“按达到的档全额计算”：1500 元 × 0.05 = 75；"
                            "换成“超额累进”：500 元 × 0.05 = 25\n"
                            "售卡提成不单独统计，与钟数提成相加，合计为阶梯提成。\n"
                            "\n"
                            "三、规则检查\n"
                            "没有发现问题。"));
}

void RuleSheetTest::sections_data()
{
    // The braces below give, in order: the turn type that picks the tier, the turn type that is
    // paid, the categories for each of the two, the turn rules, the card-sale rules, and whether
    // card sales are counted apart. A rule reads condition\what is paid\amount, so (总钟>=10)\点钟\5
    // picks the tier by 总钟 and pays 5 yuan for each 点钟.
    QTest::addColumn<ScriptInputs>("in");
    QTest::addColumn<bool>("notWritten");
    QTest::addColumn<QStringList>("says"); // in this order
    QTest::addColumn<QStringList>("never");

    // The last flag asks for card sales apart, yet the sheet must not mention it when there are no
    // card-sale rules.
    QTest::newRow("no rules") << ScriptInputs{"总钟", "总钟", {"足疗"}, {"足疗"}, {}, {}, true} << false
                              << QStringList{"一、钟数提成", "没有钟数阶梯规则，钟数提成为零。",
                                             "二、售卡提成", "没有售卡阶梯规则，售卡提成为零。",
                                             "三、规则检查", "没有发现问题。"}
                              // Categories without count rules count nothing: the script doesn't sum them.
                              << QStringList{"足疗", "单独统计", "各档从上往下"};
    QTest::newRow("no categories") << ScriptInputs{"总钟", "点钟", {}, {}, {"(总钟>=10)\\点钟\\5"}, {}, false}
                                   << false
                                   << QStringList{"判断档位：没有计入小类，总钟按 0 计。",
                                                  "计算提成：没有计入小类，点钟按 0 计。",
                                                  "1. 总钟 10 钟及以上：每个点钟 5 元"}
                                   << QStringList{"二、售卡提成\n各档"};
    QTest::newRow("sides of other types")
        << ScriptInputs{"点钟", "加钟", {"足疗", "推拿"}, {"足疗"}, {"(点钟>=5)\\加钟\\3"}, {}, false}
        << false
        << QStringList{"判断档位：足疗、推拿的点钟合计。", "计算提成：足疗的加钟合计。",
                       "1. 点钟 5 钟及以上：每个加钟 3 元", "没有发现问题。"}
        << QStringList{};
    // The expected sentence starts at 售卡提成 because 单独统计 alone would also be found inside 不单独统计.
    QTest::newRow("card-sale counted apart")
        << ScriptInputs{"总钟", "总钟", {}, {}, {}, {"(售卡业绩>=1000)\\提成比例\\0.05"}, true} << false
        << QStringList{"1. 售卡业绩 1000 元及以上：按 5% 提成",
                       "售卡提成单独统计，记入“阶梯点钟提成”，不与钟数提成相加。"}
        << QStringList{"不单独统计"};
    QTest::newRow("card-sale added on")
        << ScriptInputs{"总钟", "总钟", {}, {}, {}, {"(售卡业绩>=1000)\\提成比例\\0.05"}, false} << false
        << QStringList{"售卡提成不单独统计，与钟数提成相加，合计为阶梯提成。"} << QStringList{"记入"};
    // The checks' findings are on the sheet, so that it is never silently wrong.
    QTest::newRow("tier that never applies")
        << counting({"(总钟>=10)\\总钟\\5", "(总钟>=20)\\总钟\\8"}) << false
        << QStringList{"1. 总钟 10 钟及以上：每钟 5 元\n", "2. 总钟 20 钟及以上：每钟 8 元（见规则检查）",
                       "脚本能运行，但以下几处的提成可能和本意不同：", "提醒：钟数阶梯规则第2行",
                       "永远用不上"}
        << QStringList{"没有发现问题", "错误："};
    // A technician with 15 point-clock turns reads the second tier and is paid by the first: said on the
    // sheet.
    QTest::newRow("tiers meeting at 15")
        << ScriptInputs{"点钟",
                        "点钟",
                        {"足疗"},
                        {"足疗"},
                        {"(点钟>=5)and(点钟<=15)\\点钟\\12", "(点钟>=15)\\点钟\\15"},
                        {},
                        false}
        << false << QStringList{"1. 点钟 5 钟及以上、15 钟及以下：每个点钟 12 元\n",
                                "2. 点钟 15 钟及以上：每个点钟 15 元（见规则检查）",
                                "脚本能运行，但以下几处的提成可能和本意不同：",
                                "提醒：钟数阶梯规则第2行",
                                "在点钟为15时都成立，脚本只用前面的第1行",
                                "把第1行的 <=15 改为 <15"}
        << QStringList{"没有发现问题", "错误："};
    // A turnover of 9000 fails the <8000 and finds no later tier, so it would earn nothing. An
    // open top on the last tier avoids this warning.
    QTest::newRow("turnover closed at the top")
        << counting({}, {"(售卡业绩>=1000)and(售卡业绩<8000)\\提成比例\\0.05"}) << false
        << QStringList{"1. 售卡业绩 1000 元及以上、不足 8000 元：按 5% 提成（见规则检查）",
                       "提醒：售卡阶梯规则第1行", "售卡业绩 8000 元及以上没有提成"}
        << QStringList{"没有发现问题", "错误："};
    // The rate is a share of the turnover, so 5 reads as 500% where 0.05 reads as 5%. It is still
    // a number, hence a warning and not an error.
    QTest::newRow("rate above 1") << counting({}, {"(售卡业绩>=1000)\\提成比例\\5"}) << false
                                  << QStringList{"1. 售卡业绩 1000 元及以上：按 500% 提成（见规则检查）",
                                                 "提醒：售卡阶梯规则第1行", "大于1"}
                                  << QStringList{"错误："};
    // The tier is picked by 点钟 but the condition asks for 总钟. The rule is still put into words,
    // with the mark that points to the checks.
    QTest::newRow("judging type changed")
        << ScriptInputs{"点钟", "总钟", {"足疗"}, {"足疗"}, {"(总钟>=10)\\总钟\\5"}, {}, false} << false
        << QStringList{"1. 总钟 10 钟及以上：每钟 5 元（见规则检查）",
                       "这些规则有错误，还不能生成阶梯文件。请先改正：", "错误：钟数阶梯规则第1行"}
        << QStringList{"没有发现问题"};
    // 25 turns already meet the first rule's >=10, so the second is never reached: a warning. The
    // rate 5% is not a plain number: an error, quoted as typed. The error comes first although its
    // rule belongs to the later section. The line break after 5 元 proves that the first tier
    // carries no mark.
    QTest::newRow("errors before warnings")
        << counting({"(总钟>=10)\\总钟\\5", "(总钟>=20)\\总钟\\8"}, {"(售卡业绩>=1000)\\提成比例\\5%"})
        << false
        << QStringList{"1. 总钟 10 钟及以上：每钟 5 元\n", "按 “5%” 提成（见规则检查）", "这些规则有错误",
                       "错误：售卡阶梯规则第1行", "提醒：钟数阶梯规则第2行"}
        << QStringList{};
    QTest::newRow("not written yet")
        << ::workedExample() << true
        << QStringList{"三、规则检查",
                       "提醒：这些规则和最近生成的阶梯文件不同，还没有生效：请先按“生成阶梯”。"}
        << QStringList{"没有发现问题", "以下几处"};
    QTest::newRow("not written yet, with a warning")
        << counting({"(总钟>=10)\\总钟\\5", "(总钟>=20)\\总钟\\8"}) << true
        << QStringList{"提醒：这些规则和最近生成的阶梯文件不同", "脚本能运行，但以下几处",
                       "提醒：钟数阶梯规则第2行"}
        << QStringList{"没有发现问题"};
}

void RuleSheetTest::sections()
{
    QFETCH(ScriptInputs, in);
    QFETCH(bool, notWritten);
    QFETCH(QStringList, says);
    QFETCH(QStringList, never);
    RuleSheet sheet = RuleSheet::of(in, kDate, kCodePage);
    // RuleSheet::of knows only the inputs, the date and the code page, so the caller sets this
    // afterwards, before text() is built.
    sheet.notWritten = notWritten;
    const QString text = sheet.text();
    qsizetype from = 0;
    for (const QString& s : says) {
        const qsizetype at = text.indexOf(s, from);
        QVERIFY2(at >= 0, qPrintable(s + QStringLiteral(" not in order in:\n") + text));
        from = at + s.size();
    }
    for (const QString& s : never)
        QVERIFY2(!text.contains(s), qPrintable(s + QStringLiteral(" in:\n") + text));
}

void RuleSheetTest::workedExamplePdf()
{
    const RuleSheet sheet = RuleSheet::of(::workedExample(), kDate, kCodePage);
    const QString path = m_dir->file(QStringLiteral("提成规则说明.pdf"));
    RuleSheetPrinter::exportPdf(sheet, path);
    const QString text = pdfText(path);
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
    // Every line of the sheet, in order; the three sentences as staff read them.
    const QString missing = firstMissing(text, nonEmptyLines(sheet.text()));
    QVERIFY2(missing.isEmpty(), qPrintable(missing + QStringLiteral(" missing from:\n") + text));
    // Unlike firstMissing, this compares blanks too, so each sentence must stand unbroken on one
    // line of the page.
    for (const char* sentence : {"总钟 10 钟及以上、不足 20 钟：每钟 5 元", "总钟 20 钟及以上：每钟 8 元",
                                 "售卡业绩 1000 元及以上：按 5% 提成"})
        QVERIFY2(text.contains(QString::fromUtf8(sentence)), sentence);
    // The loop above has shown both to be present; otherwise a -1 for the first would pass here.
    QVERIFY(text.indexOf(QStringLiteral("每钟 5 元")) < text.indexOf(QStringLiteral("每钟 8 元")));
}

void RuleSheetTest::pdfIsOneEmbeddedA4Page()
{
    const QString path = m_dir->file(QStringLiteral("sheet.pdf"));
    RuleSheetPrinter::exportPdf(RuleSheet::of(::workedExample(), kDate, kCodePage), path);
    const QString info = poppler(QStringLiteral("pdfinfo"), {path});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    // A4 is 210 × 297 mm, which at 72 points to the inch rounds to 595 × 842.
    QVERIFY2(
        info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 842(\\.\\d+)? pts"))),
        qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+提成规则说明"))), qPrintable(info));
    // The CJK font travels with the file: every font is embedded and maps back to text.
    const QStringList fonts = poppler(QStringLiteral("pdffonts"), {path}).split(u'\n', Qt::SkipEmptyParts);
    // pdffonts prints two heading lines, so more than two means at least one font. Each row after
    // them must name WenQuanYi, so that font has to be installed for the tests.
    QVERIFY2(fonts.size() > 2, qPrintable(fonts.join(u'\n')));
    QVERIFY2(fonts.filter(QStringLiteral("WenQuanYi")).size() == fonts.size() - 2,
             qPrintable(fonts.join(u'\n')));
    // The three columns are embedded, subset and Unicode map. Subsetting may go either way;
    // without the map the text couldn't be copied or searched reliably.
    for (const QString& row : fonts.mid(2))
        QVERIFY2(row.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+yes\\b"))),
                 qPrintable(row));
}

void RuleSheetTest::manyTiers_data()
{
    QTest::addColumn<int>("tiers");
    QTest::addColumn<bool>("onePage");
    QTest::newRow("set smaller to stay on one page") << 40 << true;
    QTest::newRow("beyond the smallest type, more pages") << 150 << false;
}

void RuleSheetTest::manyTiers()
{
    QFETCH(int, tiers);
    QFETCH(bool, onePage);
    QStringList rules;
    // The tiers join without gap or overlap: i = 0 gives 0 to under 10 at 1 yuan, i = 39 gives 390
    // to under 400 at 40. No tier hides another, and only their number strains the page.
    for (int i = 0; i < tiers; ++i)
        rules << QStringLiteral("(总钟>=%1)and(总钟<%2)\\总钟\\%3").arg(i * 10).arg(i * 10 + 10).arg(i + 1);
    const RuleSheet sheet = RuleSheet::of(counting(rules), kDate, kCodePage);
    const QString path = m_dir->file(QStringLiteral("sheet.pdf"));
    RuleSheetPrinter::exportPdf(sheet, path);
    const QString info = poppler(QStringLiteral("pdfinfo"), {path});
    // The line break after the 1 keeps 10 or more pages from passing as one.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))) == onePage,
             qPrintable(info));
    const QString missing = firstMissing(pdfText(path), nonEmptyLines(sheet.text()));
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

void RuleSheetTest::printerIsAPagedDevice()
{
    const RuleSheet sheet = RuleSheet::of(::workedExample(), kDate, kCodePage);
    const QString path = m_dir->file(QStringLiteral("printed.pdf"));
    // PDF output stands in for a paper printer: render gets a device that the caller has set up,
    // and the result can still be read back.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A5)); // the device's own page, not forced to A4
    RuleSheetPrinter::render(sheet, printer);
    const QString missing = firstMissing(pdfText(path), nonEmptyLines(sheet.text()));
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(poppler(QStringLiteral("pdfinfo"), {path}).contains(QStringLiteral("(A5)")));
}

void RuleSheetTest::failedExportLeavesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readOnlyFile");
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<QString>("reason");

    // An empty reason fits any ending, so for such rows only the start of the message is checked.
    QTest::newRow("missing folder") << "missing/sheet.pdf" << false << false << "";
    QTest::newRow("read-only file") << "sheet.pdf" << true << false << "没有写入权限";
    QTest::newRow("read-only folder") << "sheet.pdf" << false << true << "";
}

void RuleSheetTest::failedExportLeavesNothing()
{
    QFETCH(QString, name);
    QFETCH(bool, readOnlyFile);
    QFETCH(bool, readOnlyFolder);
    QFETCH(QString, reason);
    const QString path = m_dir->file(name);
    // The owner's execute bit matters for the folder: without it the files inside couldn't be
    // reached at all, which is a different failure from not being able to write.
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther | QFile::ExeOwner;
    if (readOnlyFile) {
        m_dir->write(name, "earlier");
        QVERIFY(QFile::setPermissions(path, readOnly));
    }
    if (readOnlyFolder)
        QVERIFY(QFile::setPermissions(m_dir->path(), readOnly));
    // Taken after the set-up and just before the export. Hidden entries are listed too, so that a
    // temporary file left behind would show.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

    const auto error = testsupport::errorOf(
        [&] { RuleSheetPrinter::exportPdf(RuleSheet::of(::workedExample(), kDate, kCodePage), path); });
    // Comes before the checks because a failing one returns at once and would leave a folder that
    // can't be emptied.
    QVERIFY(QFile::setPermissions(m_dir->path(), readOnly | QFile::WriteOwner));
    QVERIFY(error);
    QVERIFY2(error->startsWith(QStringLiteral("无法写入文件 %1：").arg(QDir::toNativeSeparators(path))),
             qPrintable(*error));
    QVERIFY2(error->endsWith(reason), qPrintable(*error));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
    // A failed export must leave the earlier file's content as it was, not cut short or emptied.
    QCOMPARE(m_dir->read(name), QByteArray(readOnlyFile ? "earlier" : ""));
}

void RuleSheetTest::printDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("cancelled: nothing printed") << false;
    QTest::newRow("printed to a file") << true;
}

// The system's print dialog, driven as the operator would: the file printer chosen, then Print or Cancel.
void RuleSheetTest::printDialog()
{
    QFETCH(bool, accept);
    const RuleSheet sheet = RuleSheet::of(::workedExample(), kDate, kCodePage);
    const QString path = m_dir->file(QStringLiteral("printed.pdf"));
    testsupport::PrintDialogSeen seen;
    // Has to be arranged before print(), which returns only once the dialog has been answered.
    // seen is filled in meanwhile and so must outlive that call.
    testsupport::answerNextPrintDialog(path, accept, seen);
    QWidget parent;
    const auto error = testsupport::errorOf([&] { RuleSheetPrinter::print(sheet, &parent); });
    // Holds for both rows: cancelling is not an error.
    QVERIFY2(!error, qPrintable(error.value_or(QString())));
    QCOMPARE(seen.title, QStringLiteral("打印规则说明"));
    QVERIFY(seen.fileChosen);
    if (!accept) {
        QVERIFY(!QFile::exists(path));
        return;
    }
    const QString missing = firstMissing(pdfText(path), nonEmptyLines(sheet.text()));
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(poppler(QStringLiteral("pdfinfo"), {path}).contains(QStringLiteral("(A4)")));
}

// The save dialog starts where the operator may write: the script folder when the deployment sets one, else
// beside the executable when that can be written (a local build), else the documents folder (the installed
// /usr/bin, which stands here as a folder that isn't there: root writes any folder that is).
void RuleSheetTest::defaultPdfPath_data()
{
    QTest::addColumn<QString>("exeFolder");    // under the test's folder
    QTest::addColumn<QString>("scriptFolder"); // under the test's folder; empty: none set
    QTest::addColumn<QString>("expected");     // under the test's folder, or ~ for the home

    // Nothing creates usr/bin under the test's folder, so it can't be written, while "." is the
    // folder itself.
    QTest::newRow("script folder, executable's not writable") << "usr/bin" << "scripts" << "scripts";
    QTest::newRow("script folder over the executable's") << "." << "scripts" << "scripts";
    QTest::newRow("executable's folder, writable") << "." << "" << ".";
    QTest::newRow("documents, the executable's not writable") << "usr/bin" << "" << "~/Documents";
}

void RuleSheetTest::defaultPdfPath()
{
    QFETCH(QString, exeFolder);
    QFETCH(QString, scriptFolder);
    QFETCH(QString, expected);

    const QString name = QStringLiteral("提成规则说明.pdf");
    platform::setExeNameForTesting(QDir(m_dir->file(exeFolder)).filePath(QStringLiteral("quandel")));
    // An empty name is passed on as it is and means that no script folder is set; joined to the
    // test's folder it would look like one.
    if (!scriptFolder.isEmpty()) {
        scriptFolder = m_dir->file(scriptFolder);
        QVERIFY(QDir().mkpath(scriptFolder));
    }
    // Only the ~ is cut off, so ~/Documents becomes HOME followed by /Documents.
    const QString folder = expected.startsWith(u'~') ? qEnvironmentVariable("HOME") + expected.mid(1)
                                                     : m_dir->file(expected);
    // cleanPath drops the "." step that the rows with "." would leave in the middle of the path.
    QCOMPARE(RuleSheetPrinter::defaultPdfPath(scriptFolder), QDir::cleanPath(QDir(folder).filePath(name)));
}

// Makes the QApplication that the print dialog and its parent widget need. The class is declared
// in a .cpp file, so the moc output for Q_OBJECT has to be included after it.
QTEST_MAIN(RuleSheetTest)
#include "RuleSheetTest.moc"
