#include "platform/AtomicFile.h"
#include "rules/ScriptFile.h"
#include "rules/ScriptGenerator.h"
#include "tests/support/WorkedExample.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// quandel-check as a process: its exit status, standard output and standard error for a table of command
// lines over real files (scripts written by the generator, staff files made by Python's csv module).
class QuandelCheckTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void run_data();
    void run();

private:
    QTemporaryDir m_dir;
};

namespace {

const QString kWorked = QStringLiteral(QUANDEL_TEST_DATA_DIR "/worked-example.gbk.txt");
const QString kTierTen = QStringLiteral(QUANDEL_TEST_DATA_DIR "/worked-example-second-tier-10.gbk.txt");

// The file of the system's library name (libzip.so.4), as the loader's cache lists it; empty when none.
QString systemLibrary(const QString& name)
{
    QProcess ldconfig;
    ldconfig.start(QStringLiteral("/sbin/ldconfig"), {QStringLiteral("-p")});
    if (!ldconfig.waitForFinished(10000))
        return {};
    for (const QString& l : QString::fromUtf8(ldconfig.readAllStandardOutput()).split(u'\n'))
        if (l.trimmed().startsWith(name + u' ') && l.contains(QStringLiteral("x86-64")))
            return l.section(QStringLiteral("=> "), 1).trimmed();
    return {};
}

void writeScript(const QString& path, const ScriptInputs& in)
{
    ScriptGenerator g;
    ScriptFile::write(path, g.Generate(in), 936);
}

} // namespace

void QuandelCheckTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QProcess python;
    python.start(QStringLiteral(QUANDEL_PYTHON3),
                 {QStringLiteral(QUANDEL_STAFF_FILES), QStringLiteral("make"), m_dir.path()});
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.exitCode(), 0);

    ScriptInputs rate = testsupport::workedExample();
    rate.cardRules = {QStringLiteral("(售卡业绩>=1000)\\提成比例\\5")}; // a rate above 1: a warning
    writeScript(QStringLiteral("rate.txt"), rate);
    ScriptInputs bands = testsupport::workedExample(); // 超额累进 on both pages
    bands.countKind = bands.cardKind = RuleLines::TierKind::Progressive;
    writeScript(QStringLiteral("bands.txt"), bands);
    bands.rules = {QStringLiteral("(总钟>=1)and(总钟<10)\\总钟\\5"), QStringLiteral("(总钟>=20)\\总钟\\8")};
    writeScript(QStringLiteral("bands-gap.txt"), bands);
    QVERIFY(platform::replaceFile(QStringLiteral("other.txt"),
                                  ScriptFile::encode(testsupport::scriptNotTheBuilders(), 936)));
    // Bytes no GBK text has: the file is named, and the others are still checked.
    QVERIFY(platform::replaceFile(QStringLiteral("bytes.txt"), "Program X;\r\n\x81\x20\xFF;\r\n"));
    // Last month's export opened again: its result columns are carried under names of their own.
    QVERIFY(platform::replaceFile(QStringLiteral("again.csv"),
                                  "工号,足疗|次数,售卡|业绩,阶梯提成,适用的档\r\n0001,25,0,1,x\r\n"));
    QVERIFY(
        platform::replaceFile(QStringLiteral("broken.txt"),
                              ScriptFile::encode(ScriptGenerator::HeadText() + "x := ;\r\nEnd.\r\n", 936)));
}

void QuandelCheckTest::run_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("out"); // each must stand in standard output
    QTest::addColumn<QStringList>("err"); // each must stand in standard error; none: it is empty
    QTest::addColumn<QString>("hidden");  // a library that the run can't load; empty: none

    QTest::newRow("clean") << QStringList{kWorked} << 0 << QStringList{} << QStringList{} << QString();
    QTest::newRow("warning, as the window words it")
        << QStringList{"rate.txt"} << 1 << QStringList{"rate.txt：警告：", "的提成比例“5”大于1"}
        << QStringList{} << QString();
    QTest::newRow("worst of several files")
        << QStringList{kWorked, "rate.txt", "broken.txt"} << 2
        << QStringList{"rate.txt：警告：", "broken.txt：错误：阶梯读不懂：第"} << QStringList{} << QString();
    QTest::newRow("not the builder's but readable")
        << QStringList{"other.txt"} << 1
        << QStringList{"other.txt：警告：这不是阶梯生成器写出的脚本", "主程序能运行它"} << QStringList{}
        << QString();
    QTest::newRow("missing file") << QStringList{"rate.txt", "nothing.txt"} << 3
                                  << QStringList{"rate.txt：警告："} << QStringList{"nothing.txt：打不开"}
                                  << QString();
    QTest::newRow("table to standard output")
        << QStringList{kWorked, "--figures", "staff-gbk.csv"} << 0
        << QStringList{"工号,姓名,足疗|次数,售卡|业绩,阶梯提成,阶梯点钟提成,适用的档,算式\r\n0001,张三,25,"
                       "1200.5,"
                       "260.0250,0.0000,",
                       ",25 钟 × 8 + 1200.5 元 × 0.05 = 260.025\r\n",
                       "\r\n合计,,45,3200.5,435.0250,0.0000,,\r\n"}
        << QStringList{"staff-gbk.csv：3 名员工（GBK）；空白格按 0 计：共 1 格"} << QString();
    QTest::newRow("compare")
        << QStringList{kTierTen, "--figures", "staff-utf8-bom.csv", "--compare", kWorked} << 0
        << QStringList{",阶梯提成,阶梯点钟提成,现行提成,新提成,差额,适用的档,算式,现行适用的档,现行算式\r\n",
                       "\r\n合计,,45,3200.5,485.0250,0.0000,435.0250,485.0250,50.0000,,,,\r\n"}
        << QStringList{"3 名员工（UTF-8）"} << QString();
    QTest::newRow("workbook") << QStringList{kWorked, "--figures", "staff-gbk.csv", "--out", "结果.xlsx"} << 0
                              << QStringList{} << QStringList{"3 名员工"} << QString();
    QTest::newRow("bad cell") << QStringList{kWorked, "--figures", "staff-badcell.csv", "--out",
                                             "refused.csv"}
                              << 2 << QStringList{} << QStringList{"第3行C列（足疗|次数）：“十五”不是数"}
                              << QString();
    QTest::newRow("extra cell") << QStringList{kWorked, "--figures", "staff-extra.csv"} << 2 << QStringList{}
                                << QStringList{"第2行E列：这一行比表头多出一格"} << QString();
    QTest::newRow("missing field") << QStringList{kWorked, "--figures", "staff-missing.csv"} << 2
                                   << QStringList{} << QStringList{"缺少阶梯要用的列：“售卡|业绩”。"}
                                   << QString();
    QTest::newRow("old script unreadable")
        << QStringList{kWorked, "--figures", "staff-gbk.csv", "--compare", "broken.txt"} << 2 << QStringList{}
        << QStringList{"broken.txt：阶梯读不懂：第"} << QString();
    QTest::newRow("figures missing") << QStringList{kWorked, "--figures", "nothing.csv"} << 3 << QStringList{}
                                     << QStringList{"nothing.csv：打不开"} << QString();
    QTest::newRow("progressive, clean")
        << QStringList{"bands.txt"} << 0 << QStringList{} << QStringList{} << QString();
    QTest::newRow("progressive, a gap between bands")
        << QStringList{"bands-gap.txt"} << 1
        << QStringList{"bands-gap.txt：警告：", "第 10–19 钟没有提成（前面各档照付）"} << QStringList{}
        << QString();
    // 25 turns: 10 × 5 + 6 × 8 = 98; 1200.5 元: 200.5 × 0.05 = 10.025; the arithmetic band by band.
    QTest::newRow("progressive table")
        << QStringList{"bands.txt", "--figures", "staff-gbk.csv"} << 0
        << QStringList{"\r\n0001,张三,25,1200.5,108.0250,0.0000,钟数阶梯第2行：第 20 钟起：每钟 8 元；"
                       "售卡阶梯第1行：售卡业绩超过 1000 元的部分：按 5% 提成,"
                       "10 钟 × 5 + 6 钟 × 8 + 200.5 元 × 0.05 = 108.025\r\n"}
        << QStringList{"3 名员工"} << QString();
    QTest::newRow("help") << QStringList{"--help"} << 0
                          << QStringList{"用法：quandel-check", "Usage: quandel-check"} << QStringList{}
                          << QString();
    QTest::newRow("unknown option") << QStringList{kWorked, "--fast"} << 2 << QStringList{}
                                    << QStringList{"不认识的选项 --fast"} << QString();
    QTest::newRow("nothing to check")
        << QStringList{} << 2 << QStringList{} << QStringList{"用法："} << QString();
    QTest::newRow("bytes not of the code page, named, the rest checked")
        << QStringList{"bytes.txt", "rate.txt"} << 2
        << QStringList{"bytes.txt：错误：这不是阶梯生成器写出的脚本，没有读入：第2行有代码页 936 "
                       "中无效的字节",
                       "rate.txt：警告："}
        << QStringList{} << QString();
    QTest::newRow("workbook in, first sheet")
        << QStringList{kWorked, "--figures", "staff.xlsx"} << 0
        << QStringList{"工号,姓名,足疗|次数,售卡|业绩,阶梯提成,阶梯点钟提成,适用的档,算式\r\n0001,张三,25,"
                       "1200.5,"
                       "260.0250,",
                       "\r\n0007,王五,5,2000,100.0000,", "\r\n合计,,45,3200.5,435.0250,0.0000,,\r\n"}
        << QStringList{"staff.xlsx：3 名员工（工作表“员工”）；空白格按 0 计：共 1 格"} << QString();
    QTest::newRow("workbook in, sheet named")
        << QStringList{kWorked, "--figures", "staff.xlsx", "--sheet", "二月"} << 0
        << QStringList{"\r\n0009,30,1000,290.0000,", "\r\n0012,10,0,50.0000,"}
        << QStringList{"2 名员工（工作表“二月”）"} << QString();
    QTest::newRow("no such sheet")
        << QStringList{kWorked, "--figures", "staff.xlsx", "--sheet", "三月"} << 2 << QStringList{}
        << QStringList{"staff.xlsx：工作簿里没有工作表“三月”；它有 “员工”、“二月”。"} << QString();
    QTest::newRow("sheet of a CSV file")
        << QStringList{kWorked, "--figures", "staff-gbk.csv", "--sheet", "员工"} << 2 << QStringList{}
        << QStringList{"不是 Excel 工作簿，没有工作表"} << QString();
    QTest::newRow("workbook's bad cell, as Excel names it")
        << QStringList{kWorked, "--figures", "staff-badcell.xlsx"} << 2 << QStringList{}
        << QStringList{"staff-badcell.xlsx：Sheet1!C5（足疗|次数）：“十五”不是数"} << QString();
    QTest::newRow("old .xls")
        << QStringList{kWorked, "--figures", "staff-old.xls"} << 2 << QStringList{}
        << QStringList{"staff-old.xls：这是旧的 Excel 97-2003 工作簿（.xls），读不了：请在 "
                       "Excel 里打开它，另存为“Excel 工作簿（*.xlsx）”"}
        << QString();
    QTest::newRow("workbook with a password")
        << QStringList{kWorked, "--figures", "staff-password.xlsx"} << 2 << QStringList{}
        << QStringList{"staff-password.xlsx：这个 Excel 工作簿设了密码，读不了"} << QString();
    QTest::newRow("result columns carried under names of their own")
        << QStringList{kWorked, "--figures", "again.csv"} << 0
        << QStringList{"工号,阶梯提成（文件里的）,适用的档（文件里的）,足疗|次数,售卡|业绩,阶梯提成,"
                       "阶梯点钟提成,适用的档,算式\r\n0001,1,x,25,0,200.0000,"}
        << QStringList{"again.csv：1 "
                       "名员工（UTF-"
                       "8）；文件里的列“阶梯提成”、“适用的档”与结果列同名，改称“列名（文件里的）”"}
        << QString();
    QTest::newRow("payslips to one PDF, no display")
        << QStringList{kTierTen,  "--figures",          "staff.xlsx", "--compare", kWorked,
                       "--title", "2027年1月 提成明细", "--slips",    "明细单.pdf"}
        << 0 << QStringList{} << QStringList{"3 名员工", "明细单.pdf：3 张提成明细单"} << QString();
    QTest::newRow("payslips, one PDF per member")
        << QStringList{kWorked, "--figures", "staff-gbk.csv", "--slips-folder", "每人"} << 0 << QStringList{}
        << QStringList{"每人：3 个 PDF，每人一个"} << QString();
    QTest::newRow("payslips refused with the table")
        << QStringList{kWorked, "--figures", "staff-badcell.csv", "--slips", "refused.pdf"} << 2
        << QStringList{} << QStringList{"第3行C列（足疗|次数）：“十五”不是数"} << QString();
    QTest::newRow("workbook writer missing")
        << QStringList{kWorked, "--figures", "staff-gbk.csv", "--out", "unwritten.xlsx"} << 3 << QStringList{}
        << QStringList{"无法加载 libxlsxwriter.so.4（用于导出 Excel 工作簿）", "请安装软件包 libxlsxwriter4"}
        << "libxlsxwriter.so.4";
    QTest::newRow("zip library missing")
        << QStringList{kWorked, "--figures", "staff.xlsx"} << 3 << QStringList{}
        << QStringList{"无法加载 libzip.so.4（用于读 Excel 工作簿）", "请安装软件包 libzip4"}
        << "libzip.so.4";
}

void QuandelCheckTest::run()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QStringList, out);
    QFETCH(QStringList, err);
    QFETCH(QString, hidden);
    QProcess p;
    if (hidden.isEmpty()) {
        p.start(QStringLiteral(QUANDEL_CHECK_PROGRAM), args);
    } else {
        // The library made unloadable in a mount namespace of the run's own: /dev/null over its file.
        const QString file = systemLibrary(hidden);
        if (file.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
            QSKIP("no unshare, or the library isn't installed");
        p.start(QStringLiteral("unshare"),
                QStringList{"-rm", "sh", "-c", "mount --bind /dev/null \"$0\" && exec \"$@\"", file,
                            QStringLiteral(QUANDEL_CHECK_PROGRAM)} +
                    args);
    }
    QVERIFY(p.waitForFinished(60000));
    const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(p.readAllStandardError());
    const QByteArray shown = ("stdout: " + stdOut + "\nstderr: " + stdErr).toUtf8();
    QVERIFY2(p.exitStatus() == QProcess::NormalExit, shown.constData());
    QVERIFY2(p.exitCode() == status, shown.constData());
    for (const QString& s : out)
        QVERIFY2(stdOut.contains(s), shown.constData());
    for (const QString& s : err)
        QVERIFY2(stdErr.contains(s), shown.constData());
    if (err.isEmpty())
        QVERIFY2(stdErr.isEmpty(), shown.constData());
    if (status == 0 && args.contains(QStringLiteral("--out")))
        QVERIFY(QFile::exists(args.last()));
    if (status != 0 && args.contains(QStringLiteral("--out")))
        QVERIFY(!QFile::exists(args.last()));
    // The slips read back: each member's arithmetic on the one PDF, one file per member in the folder.
    if (args.contains(QStringLiteral("--slips")) && status == 0) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-enc"), QStringLiteral("UTF-8"), args.last(), QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QString slips = QString::fromUtf8(text.readAllStandardOutput());
        QCOMPARE(slips.count(QStringLiteral("2027年1月 提成明细")), 3);
        QVERIFY2(slips.contains(QStringLiteral("25 钟 × 10 + 1200.5 元 × 0.05 = 310.025")),
                 qPrintable(slips));
        QVERIFY(slips.contains(QStringLiteral("0007")));
    }
    if (args.contains(QStringLiteral("--slips-folder")))
        QCOMPARE(QDir(args.last()).entryList(QDir::Files, QDir::Name),
                 QStringList({"0001_张三.pdf", "0002_李四 （夜班）.pdf", "0003_王五, _小王_.pdf"}));
    if (args.contains(QStringLiteral("refused.pdf")))
        QVERIFY(!QFile::exists(QStringLiteral("refused.pdf")));
    if (args.contains(QStringLiteral("refused.csv")))
        QVERIFY(!QFile::exists(QStringLiteral("refused.csv")));
}

QTEST_GUILESS_MAIN(QuandelCheckTest)
#include "QuandelCheckTest.moc"
