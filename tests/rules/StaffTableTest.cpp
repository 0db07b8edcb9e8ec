#include "rules/StaffTable.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "rules/StaffFigures.h"
#include "rules/StaffTableFile.h"
#include "tests/support/WorkedExample.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The staff table: CSV files as Excel writes them (made by Python's csv module), every member's commission
// under the rules and beside the script in force, and the table written out (read back by openpyxl).
class StaffTableTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsExcelFiles_data();
    void readsExcelFiles();
    void readsWorkbooks();
    void readsItsOwnWorkbookBack();
    void keepsCellsWhole();
    void csvShowsFormulasAsText_data();
    void csvShowsFormulasAsText();
    void workbookRefusesWhatXmlCantHold();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void figures_data();
    void figures();
    void comparesWithTheScriptInForce();
    void commissionIsBothResults();
    void scriptNotWrittenByTheBuilder();
    void exportsCsv();
    void exportsWorkbook();
    void failedExportLeavesNoFile();

private:
    // Lives as long as the test object and is deleted with it, including the exports written into
    // it.
    QTemporaryDir m_dir;
    QString file(const QString& name) const { return m_dir.filePath(name); }
};

namespace {

// Takes a mode first: "make" with a folder writes the sample files, "read" with a workbook prints
// its contents as JSON.
const QString kHelper = QStringLiteral(QUANDEL_STAFF_FILES);

// The worked example with its second count tier paying 10 instead of 8: the new rules.
ScriptInputs secondTierTen()
{
    ScriptInputs in = testsupport::workedExample();
    // Index 1 is the second count tier, so the worked example must keep its tiers in this order.
    in.rules[1] = QStringLiteral("(总钟>=20)\\总钟\\10");
    return in;
}

// An empty result means nothing was raised. Other exception types pass through and fail the test.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const platform::Error& e) {
        return e.message();
    }
    return {};
}

// Finds a column by its header, so tests don't depend on positions. An unknown header gives a text
// that no test expects and that shows up in the failure output.
QString cell(const StaffTable& t, const StaffTable::Row& row, const QString& header)
{
    for (const StaffTable::Column& c : t.columns())
        if (c.header == header)
            return t.cellText(row, c);
    return QStringLiteral("<no column %1>").arg(header);
}

StaffTable workedTable(const QString& path)
{
    const StaffScript now = StaffScript::fromInputs(secondTierTen(), 936);
    const StaffScript old =
        StaffScript::fromFile(QStringLiteral(QUANDEL_TEST_DATA_DIR "/worked-example.gbk.txt"), 936);
    // The old script is a local of this function, so build() may use the pointer only while it
    // runs; the table must carry its own results.
    return StaffTable::build(StaffFigures::fromFile(path, 936), now, &old);
}

} // namespace

void StaffTableTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QProcess python;
    python.start(QStringLiteral(QUANDEL_PYTHON3), {kHelper, QStringLiteral("make"), m_dir.path()});
    // False on a timeout after 60 seconds and also when Python can't be started. A failure in this
    // slot makes QTest skip the tests after it.
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.exitCode(), 0);
}

void StaffTableTest::readsExcelFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoding");
    QTest::newRow("UTF-8 with mark") << "staff-utf8-bom.csv"
                                     << "UTF-8";
    QTest::newRow("UTF-8") << "staff-utf8.csv"
                           << "UTF-8";
    QTest::newRow("GBK") << "staff-gbk.csv"
                         << "GBK";
}

void StaffTableTest::readsExcelFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, encoding);
    // 936 is passed for all three files, yet the encoding reported follows the contents: the plain
    // UTF-8 file is recognised without a mark.
    const StaffFigures f = StaffFigures::fromFile(file(name), 936);
    QCOMPARE(f.encoding, encoding);
    // The trailing empty column is gone, the blank row skipped but counted.
    QCOMPARE(f.headers, QStringList({"工号", "姓名", "足疗|次数", "售卡|业绩"}));
    // The header is row 1 and the blank row is 4. 李四's cell contains a line break but still counts
    // as one row, so the numbers match those a spreadsheet shows.
    QCOMPARE(f.rowNumbers, QList<int>({2, 3, 5}));
    // Cells stay text at this stage: the zeros in 0001 and the comma in 1,200.50 are kept until a
    // figure is needed.
    QCOMPARE(f.rows[0], QStringList({"0001", "张三", "25", "1,200.50"}));
    QCOMPARE(f.rows[1], QStringList({"0002", "李四\n（夜班）", "15", ""}));
    QCOMPARE(f.rows[2], QStringList({"0003", "王五, \"小王\"", "5", "2,000"}));
}

// A workbook made by openpyxl as the CSV files above: the same members, shared strings (张三 in two runs of
// rich text with a phonetic guide, which is no part of the text), text-formatted "0007", a formula by its
// cached value, a blank row counted, a row of one blank skipped; the second sheet by name.
void StaffTableTest::readsWorkbooks()
{
    const StaffFigures f = StaffFigures::fromFile(file("staff.xlsx"), 936);
    QCOMPARE(f.sheet, "员工");
    QCOMPARE(f.headers, QStringList({"工号", "姓名", "足疗|次数", "售卡|业绩"}));
    QCOMPARE(f.rowNumbers, QList<int>({2, 3, 5}));
    QCOMPARE(f.rows[0], QStringList({"0001", "张三", "25", "1200.5"}));
    QCOMPARE(f.rows[1], QStringList({"0002", "李四\n（夜班）", "15", ""}));
    QCOMPARE(f.rows[2], QStringList({"0007", "王五", "5", "2000"}));
    QCOMPARE(f.cellName(5, 2), "员工!C5");
    const StaffFigures second = StaffFigures::fromFile(file("staff.xlsx"), 936, "二月");
    QCOMPARE(second.headers, QStringList({"工号", "足疗|次数", "售卡|业绩"}));
    QCOMPARE(second.rows, QList<QStringList>({{"0009", "30", "1000"}, {"0012", "10", "0"}}));
    // Excel quotes a sheet's name of more than one word.
    StaffFigures named;
    named.sheet = "March 2027";
    QCOMPARE(named.cellName(12, 27), "'March 2027'!AB12");
}

// The workbook the table exports (inline strings, SUM formulas with their values) reads back as figures.
void StaffTableTest::readsItsOwnWorkbookBack()
{
    const StaffTable t = workedTable(file(QStringLiteral("staff-utf8.csv")));
    const QString path = file(QStringLiteral("back.xlsx"));
    StaffTableFile::write(t, path);
    const StaffFigures back = StaffFigures::fromFile(path, 936);
    QCOMPARE(back.headers.size(), t.columns().size());
    QCOMPARE(back.rows.size(), 4);
    QCOMPARE(back.rows[0].mid(0, 5), QStringList({"0001", "张三", "25", "1200.5", "310.025"}));
    QCOMPARE(back.rows[1][1], "李四\n（夜班）");
    QCOMPARE(back.rows[3][0], "合计");
    QCOMPARE(back.rows[3][2], "45");
}

// A mark at the start of a cell is part of its text (the file's own mark is not), and comes back so.
void StaffTableTest::keepsCellsWhole()
{
    const QByteArray mark = "\xEF\xBB\xBF";
    const QByteArray csv = mark + mark + "工号,足疗|次数,售卡|业绩\r\n" + mark + "0001,25,0\r\n";
    const StaffFigures f = StaffFigures::fromBytes(csv, 936);
    QCOMPARE(f.headers[0], QString(QChar(0xFEFF)) + "工号");
    QCOMPARE(f.rows[0][0], QString(QChar(0xFEFF)) + "0001");
    const StaffTable t = StaffTable::build(f, StaffScript::fromInputs(testsupport::workedExample(), 936));
    const StaffFigures back = StaffFigures::fromBytes(StaffTableFile::csv(t), 936);
    QCOMPARE(back.headers[0], f.headers[0]);
    QCOMPARE(back.rows[0][0], f.rows[0][0]);
}

void StaffTableTest::csvShowsFormulasAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written"); // the cell in the CSV
    QTest::newRow("formula") << "=HYPERLINK(\"http://x\")"
                             << "\"'=HYPERLINK(\"\"http://x\"\")\"";
    QTest::newRow("plus") << "+86 138"
                          << "'+86 138";
    QTest::newRow("minus") << "-张三"
                           << "'-张三";
    QTest::newRow("at") << "@SUM(A1)"
                        << "'@SUM(A1)";
    QTest::newRow("tab") << "\tx"
                         << "'\tx";
    QTest::newRow("carriage return") << "\rx"
                                     << "\"'\rx\"";
    QTest::newRow("already guarded: comes back whole") << "'=1"
                                                       << "''=1";
    QTest::newRow("an apostrophe alone stays") << "'0001"
                                               << "'0001";
    QTest::newRow("plain") << "张三"
                           << "张三";
}

// A text cell that a spreadsheet would take for a formula gets an apostrophe in the CSV, and reads back
// as the same text; numbers, negative ones too, stay numbers.
void StaffTableTest::csvShowsFormulasAsText()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    StaffFigures f;
    f.encoding = "UTF-8";
    f.headers = QStringList({"姓名", "足疗|次数", "售卡|业绩"});
    f.rows = {{text, "-3", "0"}};
    f.rowNumbers = {2};
    const StaffTable t = StaffTable::build(f, StaffScript::fromInputs(testsupport::workedExample(), 936));
    const QByteArray csv = StaffTableFile::csv(t);
    QVERIFY2(csv.contains("\r\n" + written.toUtf8() + ",-3,0,"), csv.constData());
    const StaffFigures back = StaffFigures::fromBytes(csv, 936);
    QCOMPARE(back.rows[0][0], text);
    QCOMPARE(back.rows[0][1], "-3");
}

// U+FFFE and U+FFFF are no XML characters: a sheet holding one is refused whole by spreadsheet programs,
// so the workbook isn't written; the message names the cell. CSV holds them.
void StaffTableTest::workbookRefusesWhatXmlCantHold()
{
    StaffFigures f;
    f.encoding = "UTF-8";
    f.headers = QStringList({"工号", "姓名", "足疗|次数", "售卡|业绩"});
    f.rows = {{"0001", "张三", "1", "0"}, {"0002", QString("李") + QChar(0xFFFF), "1", "0"}};
    f.rowNumbers = {2, 4};
    const StaffTable t = StaffTable::build(f, StaffScript::fromInputs(testsupport::workedExample(), 936));
    const QString path = file(QStringLiteral("unwritable.xlsx"));
    const QString error = errorOf([&] { StaffTableFile::write(t, path); });
    QVERIFY2(error.contains(QStringLiteral("B3 格（姓名，员工数字第4行）的文字“李")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("U+FFFF")), qPrintable(error));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(StaffFigures::fromBytes(StaffTableFile::csv(t), 936).rows[1][1], f.rows[1][1]);
}

void StaffTableTest::refusesBadFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing field, named once")
        << "staff-missing.csv"
        << "员工数字文件缺少阶梯要用的列：“售卡|业绩”。第1行要有这些列名，和阶梯里写的一样。";
    QTest::newRow("bad cell") << "staff-badcell.csv"
                              << "第3行C列（足疗|次数）：“十五”不是数；请填数字，如 15 或 1,200.50。";
    QTest::newRow("extra cell") << "staff-extra.csv"
                                << "第2行E列：这一行比表头多出一格“多”（表头只有4列）。";
    QTest::newRow("blank lines count, quoted breaks don't")
        << "staff-blank-lines.csv"
        << "第4行B列（足疗|次数）：“x”不是数；请填数字，如 15 或 1,200.50。";
    QTest::newRow("broken quote") << "staff-broken-quote.csv"
                                  << "第2行B列：引号不成对";
    QTest::newRow("no CSV") << "staff-binary.csv"
                            << "不是CSV文件";
    QTest::newRow("no file") << "nothing-here.csv"
                             << "打不开员工数字文件";
    QTest::newRow("workbook's bad cell, as Excel names it")
        << "staff-badcell.xlsx"
        << "Sheet1!C5（足疗|次数）：“十五”不是数；请填数字，如 15 或 1,200.50。";
    QTest::newRow("formula never calculated") << "staff-uncalculated.xlsx"
                                              << "Sheet1!B2 是公式，工作簿里却没有存它算出的值";
    QTest::newRow("old .xls") << "staff-old.xls"
                              << "这是旧的 Excel 97-2003 工作簿（.xls），读不了";
    QTest::newRow("workbook with a password") << "staff-password.xlsx"
                                              << "这个 Excel 工作簿设了密码，读不了";
}

void StaffTableTest::refusesBadFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    // workedTable() reads the file and builds the table, so the refusal may come from either step.
    // A missing column, for one, can be noticed only once the scripts are known.
    const QString error = errorOf([&] { workedTable(file(name)); });
    QVERIFY2(error.contains(message), qPrintable(error));
    // Both the new and the old script read this field, so a list made per script would name it
    // twice.
    if (name == u"staff-missing.csv")
        QCOMPARE(error.count(QStringLiteral("售卡|业绩")), 1);
}

void StaffTableTest::figures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value"); // empty: no number
    QTest::newRow("whole") << "15"
                           << "15";
    QTest::newRow("thousands") << "1,200.50"
                               << "1200.5";
    QTest::newRow("millions") << "-1,234,567.8"
                              << "-1234567.8";
    // A blank is a number here, unlike the words and signs below.
    QTest::newRow("blank is 0") << "  "
                                << "0";
    QTest::newRow("blanks around") << " 7 "
                                   << "7";
    QTest::newRow("group of two") << "1,20"
                                  << "";
    // Simply dropping commas would turn 0,05 into 5. A comma is accepted only with a digit before
    // it and groups of three after it.
    QTest::newRow("decimal comma") << "0,05"
                                   << "";
    QTest::newRow("leading comma") << ",100"
                                   << "";
    QTest::newRow("words") << "十五"
                           << "";
    QTest::newRow("percent") << "5%"
                             << "";
    QTest::newRow("sign alone") << "-"
                                << "";
}

void StaffTableTest::figures()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    const auto v = StaffTable::parseFigure(text);
    // "No number" is mapped to the empty string used in the table; a blank cell gives "0" and so
    // stays distinct from it.
    QCOMPARE(v ? v->toString() : QString(), value);
}

// Hand-computed: old tiers pay 5 (10 to under 20) and 8 (20 up) per turn, new ones 5 and 10; 5% of card
// sales from 1000 up on top. 0001: 25 turns, 1200.50 sold: old 200 + 60.025, new 250 + 60.025, +50.
// 0002: 15 turns, blank sales: 75 both. 0003: 5 turns, 2000 sold: 100 both.
void StaffTableTest::comparesWithTheScriptInForce()
{
    const StaffTable t = workedTable(file(QStringLiteral("staff-gbk.csv")));
    QStringList headers;
    for (const StaffTable::Column& c : t.columns())
        headers << c.header;
    // What a member is paid stands beside the commission; the long words come after.
    QCOMPARE(headers,
             QStringList({"工号", "姓名", "足疗|次数", "售卡|业绩", "阶梯提成", "阶梯点钟提成", "现行提成",
                          "新提成", "差额", "适用的档", "算式", "现行适用的档", "现行算式"}));
    QCOMPARE(t.rows().size(), 3);
    const struct {
        QString id, sum, before, after, diff;
    } expected[] = {{"0001", "310.0250", "260.0250", "310.0250", "50.0000"},
                    {"0002", "75.0000", "75.0000", "75.0000", "0.0000"},
                    {"0003", "100.0000", "100.0000", "100.0000", "0.0000"},
                    {"合计", "485.0250", "435.0250", "485.0250", "50.0000"}};
    for (int i = 0; i < 4; ++i) {
        const StaffTable::Row& row = i < 3 ? t.rows()[i] : t.total();
        QCOMPARE(cell(t, row, "工号"), expected[i].id);
        QCOMPARE(cell(t, row, "阶梯提成"), expected[i].sum);
        QCOMPARE(cell(t, row, "阶梯点钟提成"), "0.0000");
        QCOMPARE(cell(t, row, "现行提成"), expected[i].before);
        QCOMPARE(cell(t, row, "新提成"), expected[i].after);
        QCOMPARE(cell(t, row, "差额"), expected[i].diff);
    }
    QCOMPARE(cell(t, t.total(), "足疗|次数"), "45");
    QCOMPARE(cell(t, t.total(), "售卡|业绩"), "3200.5");
    // The tier in the rule sheet's words, for both scripts (the one on disk was the builder's).
    QCOMPARE(
        cell(t, t.rows()[0], "适用的档"),
        "钟数阶梯第2行：总钟 20 钟及以上：每钟 10 元；售卡阶梯第1行：售卡业绩 1000 元及以上：按 5% 提成");
    QCOMPARE(cell(t, t.rows()[0], "现行适用的档"),
             "钟数阶梯第2行：总钟 20 钟及以上：每钟 8 元；售卡阶梯第1行：售卡业绩 1000 元及以上：按 5% 提成");
    QCOMPARE(cell(t, t.rows()[2], "适用的档"),
             "钟数阶梯：没有符合的档；售卡阶梯第1行：售卡业绩 1000 元及以上：按 5% 提成");
    // Each member's arithmetic as the trial page words it, old beside new; none for the total.
    QCOMPARE(cell(t, t.rows()[0], "算式"), "25 钟 × 10 + 1200.5 元 × 0.05 = 310.025");
    QCOMPARE(cell(t, t.rows()[0], "现行算式"), "25 钟 × 8 + 1200.5 元 × 0.05 = 260.025");
    QCOMPARE(cell(t, t.rows()[1], "算式"), "15 钟 × 5 = 75");
    QCOMPARE(cell(t, t.rows()[2], "现行算式"), "2000 元 × 0.05 = 100");
    QCOMPARE(cell(t, t.total(), "算式"), "");
    QCOMPARE(t.blankCells(), 1);
    QCOMPARE(t.summary(), "3 名员工（GBK）；空白格按 0 计：共 1 格");
}

// With card sales counted apart, a member's commission is 阶梯提成 + 阶梯点钟提成: 0001 gets 250 on turns
// and 60.025 on card sales, 0003 100 on card sales alone.
void StaffTableTest::commissionIsBothResults()
{
    ScriptInputs apart = secondTierTen();
    apart.modelType = true;
    const StaffScript now = StaffScript::fromInputs(apart, 936);
    const StaffScript old =
        StaffScript::fromFile(QStringLiteral(QUANDEL_TEST_DATA_DIR "/worked-example.gbk.txt"), 936);
    const StaffTable t =
        StaffTable::build(StaffFigures::fromFile(file(QStringLiteral("staff-gbk.csv")), 936), now, &old);
    const StaffTable::Row& first = t.rows()[0];
    QCOMPARE(cell(t, first, "阶梯提成"), "250.0000");
    QCOMPARE(cell(t, first, "阶梯点钟提成"), "60.0250");
    QCOMPARE(cell(t, first, "新提成"), "310.0250");
    QCOMPARE(cell(t, first, "差额"), "50.0000");
    QCOMPARE(cell(t, first, "算式"), "25 钟 × 10 = 250；点钟提成 1200.5 元 × 0.05 = 60.025");
    // The old script's two results apart, as the payslips show them: it counted card sales in.
    QCOMPARE(StaffTable::moneyText(t.oldSumDeduct(first)), "260.0250");
    QCOMPARE(StaffTable::moneyText(t.oldNamedClock(first)), "0.0000");
    QCOMPARE(cell(t, t.total(), "阶梯提成"), "325.0000");
    QCOMPARE(cell(t, t.total(), "阶梯点钟提成"), "160.0250");
    QCOMPARE(cell(t, t.total(), "差额"), "50.0000");
}

// A script the builder didn't write still runs; its tiers are named by place. One that doesn't read is
// named with its line.
void StaffTableTest::scriptNotWrittenByTheBuilder()
{
    // The builder's head and foot around statements of another hand.
    const QString script = ScriptGenerator::HeadText() +
                           QStringLiteral("VarClock := cdsMainData.FieldByName('推拿|次数').AsCurrency;\r\n"
                                          "if VarClock > 20 then VarSumDeduct := VarClock * 2\r\n"
                                          "else if VarClock > 10 then VarSumDeduct := VarClock;\r\n") +
                           ScriptGenerator::FootText();
    const StaffScript s = StaffScript::fromText(script);
    QVERIFY(!s.inputs);
    QCOMPARE(StaffScript::fieldsOf(s.program), QStringList({"推拿|次数"}));
    StaffFigures f;
    f.headers = QStringList({"姓名", "推拿|次数"});
    f.rows = {{"甲", "25"}, {"乙", "15"}, {"丙", "3"}};
    f.rowNumbers = {2, 3, 4};
    const StaffTable t = StaffTable::build(f, s);
    const int line = s.program.chains.at(0).first->pos.line;
    QCOMPARE(cell(t, t.rows()[0], "适用的档"), QStringLiteral("第%1行的阶梯：第1档").arg(line));
    QCOMPARE(cell(t, t.rows()[1], "阶梯提成"), "15.0000");
    QCOMPARE(cell(t, t.rows()[2], "适用的档"), QStringLiteral("第%1行的阶梯：没有符合的档").arg(line));
    QCOMPARE(cell(t, t.rows()[0], "算式"), "（不是生成器写的阶梯，没有算式）");
    QCOMPARE(cell(t, t.total(), "阶梯提成"), "65.0000");

    const QString error = errorOf([&] { StaffScript::fromText(ScriptGenerator::HeadText() + "x := ;"); });
    QVERIFY2(error.startsWith(QStringLiteral("阶梯读不懂：第")), qPrintable(error));
}

void StaffTableTest::exportsCsv()
{
    const StaffTable t = workedTable(file(QStringLiteral("staff-utf8.csv")));
    const QByteArray csv = StaffTableFile::csv(t);
    QVERIFY(csv.startsWith("\xEF\xBB\xBF工号,姓名,足疗|次数,售卡|业绩,阶梯提成,"));
    QVERIFY(csv.contains("\r\n0001,张三,25,1200.5,310.0250,0.0000,260.0250,310.0250,50.0000,钟数阶梯第2行"));
    QVERIFY(csv.contains("\r\n0002,\"李四\n（夜班）\",15,0,75.0000,"));
    QVERIFY(csv.contains("\r\n0003,\"王五, \"\"小王\"\"\",5,2000,"));
    QVERIFY(csv.endsWith("\r\n合计,,45,3200.5,485.0250,0.0000,435.0250,485.0250,50.0000,,,,\r\n"));
    // What it writes, it reads back.
    const StaffFigures back = StaffFigures::fromBytes(csv, 936);
    QCOMPARE(back.rows.size(), 4);
    QCOMPARE(back.rows[1][1], "李四\n（夜班）");
}

void StaffTableTest::exportsWorkbook()
{
    const StaffTable t = workedTable(file(QStringLiteral("staff-utf8-bom.csv")));
    const QString path = file(QStringLiteral("结果.xlsx"));
    StaffTableFile::write(t, path);
    QProcess python;
    python.start(QStringLiteral(QUANDEL_PYTHON3), {kHelper, QStringLiteral("read"), path});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonObject book = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    QCOMPARE(book["sheet"].toString(), "员工提成");
    const QJsonArray rows = book["rows"].toArray();
    QCOMPARE(rows.size(), 5);
    const auto at = [&](int r, int c) { return rows[r].toArray()[c].toArray(); };
    QCOMPARE(at(0, 0)[0].toString(), "工号");
    QCOMPARE(at(0, 8)[0].toString(), "差额");
    QCOMPARE(at(0, 10)[0].toString(), "算式");
    QCOMPARE(at(1, 10)[0].toString(), "25 钟 × 10 + 1200.5 元 × 0.05 = 310.025");
    // Identifiers stay text, figures and commissions are numbers, commissions shown with four decimals.
    QCOMPARE(at(1, 0)[0].toString(), "0001");
    QCOMPARE(at(1, 0)[1].toString(), "s");
    QCOMPARE(at(1, 3)[0].toDouble(), 1200.5);
    QCOMPARE(at(1, 3)[1].toString(), "n");
    QCOMPARE(at(1, 4)[0].toDouble(), 310.025);
    QCOMPARE(at(1, 4)[2].toString(), "0.0000");
    QCOMPARE(at(2, 1)[0].toString(), "李四\n（夜班）");
    QCOMPARE(at(4, 0)[0].toString(), "合计");
    QCOMPARE(at(4, 8)[0].toString(), "=SUM(I2:I4)");
    QCOMPARE(at(4, 2)[0].toString(), "=SUM(C2:C4)");
}

void StaffTableTest::failedExportLeavesNoFile()
{
    const StaffTable t = workedTable(file(QStringLiteral("staff-utf8.csv")));
    const QString path = file(QStringLiteral("no-such-folder/结果.xlsx"));
    const QString error = errorOf([&] { StaffTableFile::write(t, path); });
    QVERIFY2(error.startsWith(QStringLiteral("没有写入 ")), qPrintable(error));
    QVERIFY(!QFile::exists(path));
    // An earlier file is kept whole when the new one can't be made.
    const QString kept = file(QStringLiteral("kept.csv"));
    QVERIFY(platform::replaceFile(kept, "old"));
    // Without write permission on the folder no file can be created or renamed in it, though
    // kept.csv itself stays writable. This takes an ordinary user, since root isn't bound by
    // folder modes.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const QString refused = errorOf([&] { StaffTableFile::write(t, kept); });
    // Restored before any check: a failing QVERIFY returns at once, and the folder would then stay
    // locked and could not be cleaned up.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!refused.isEmpty());
    QFile f(kept);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old"));
}

QTEST_GUILESS_MAIN(StaffTableTest)
#include "StaffTableTest.moc"
