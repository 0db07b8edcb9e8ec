#include "platform/AtomicFile.h"
#include "rules/ScriptFile.h"
#include "rules/ScriptGenerator.h"
#include "tests/support/WorkedExample.h"

#include <QDir>
#include <QFile>
#include <QProcess>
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
    QVERIFY(platform::replaceFile(
        QStringLiteral("other.txt"),
        ScriptFile::encode(
            ScriptGenerator::HeadText() +
                QStringLiteral("VarSumDeduct := cdsMainData.FieldByName('足疗|次数').AsCurrency;\r\n") +
                ScriptGenerator::FootText(),
            936)));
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

    QTest::newRow("clean") << QStringList{kWorked} << 0 << QStringList{} << QStringList{};
    QTest::newRow("warning, as the window words it")
        << QStringList{"rate.txt"} << 1 << QStringList{"rate.txt：警告：", "的提成比例“5”大于1"}
        << QStringList{};
    QTest::newRow("worst of several files")
        << QStringList{kWorked, "rate.txt", "broken.txt"} << 2
        << QStringList{"rate.txt：警告：", "broken.txt：错误：阶梯读不懂：第"} << QStringList{};
    QTest::newRow("not the builder's but readable")
        << QStringList{"other.txt"} << 1
        << QStringList{"other.txt：警告：这不是阶梯生成器写出的脚本", "主程序能运行它"} << QStringList{};
    QTest::newRow("missing file") << QStringList{"rate.txt", "nothing.txt"} << 3
                                  << QStringList{"rate.txt：警告："} << QStringList{"nothing.txt：打不开"};
    QTest::newRow("table to standard output")
        << QStringList{kWorked, "--figures", "staff-gbk.csv"} << 0
        << QStringList{"工号,姓名,足疗|次数,售卡|业绩,阶梯提成,阶梯点钟提成,适用的档\r\n0001,张三,25,1200.5,"
                       "260.0250,0.0000,",
                       "\r\n合计,,45,3200.5,435.0250,0.0000,\r\n"}
        << QStringList{"staff-gbk.csv：3 名员工（GBK）；空白格按 0 计：共 1 格"};
    QTest::newRow("compare")
        << QStringList{kTierTen, "--figures", "staff-utf8-bom.csv", "--compare", kWorked} << 0
        << QStringList{",阶梯提成,阶梯点钟提成,适用的档,现行提成,新提成,差额,现行适用的档\r\n",
                       "\r\n合计,,45,3200.5,485.0250,0.0000,,435.0250,485.0250,50.0000,\r\n"}
        << QStringList{"3 名员工（UTF-8）"};
    QTest::newRow("workbook") << QStringList{kWorked, "--figures", "staff-gbk.csv", "--out", "结果.xlsx"} << 0
                              << QStringList{} << QStringList{"3 名员工"};
    QTest::newRow("bad cell") << QStringList{kWorked, "--figures", "staff-badcell.csv", "--out",
                                             "refused.csv"}
                              << 2 << QStringList{} << QStringList{"第3行C列（足疗|次数）：“十五”不是数"};
    QTest::newRow("extra cell") << QStringList{kWorked, "--figures", "staff-extra.csv"} << 2 << QStringList{}
                                << QStringList{"第2行E列：这一行比表头多出一格"};
    QTest::newRow("missing field") << QStringList{kWorked, "--figures", "staff-missing.csv"} << 2
                                   << QStringList{} << QStringList{"缺少阶梯要用的列：“售卡|业绩”。"};
    QTest::newRow("old script unreadable")
        << QStringList{kWorked, "--figures", "staff-gbk.csv", "--compare", "broken.txt"} << 2 << QStringList{}
        << QStringList{"broken.txt：阶梯读不懂：第"};
    QTest::newRow("figures missing") << QStringList{kWorked, "--figures", "nothing.csv"} << 3 << QStringList{}
                                     << QStringList{"nothing.csv：打不开"};
    QTest::newRow("progressive, clean") << QStringList{"bands.txt"} << 0 << QStringList{} << QStringList{};
    QTest::newRow("progressive, a gap between bands")
        << QStringList{"bands-gap.txt"} << 1 << QStringList{"bands-gap.txt：警告：", "第 10–19 钟没有提成（前面各档照付）"}
        << QStringList{};
    // 25 turns: 10 × 5 + 6 × 8 = 98; 1200.5 元: 200.5 × 0.05 = 10.025.
    QTest::newRow("progressive table")
        << QStringList{"bands.txt", "--figures", "staff-gbk.csv"} << 0
        << QStringList{"\r\n0001,张三,25,1200.5,108.0250,0.0000,钟数阶梯第2行：第 20 钟起：每钟 8 元；"
                       "售卡阶梯第1行：售卡业绩超过 1000 元的部分：按 5% 提成\r\n"}
        << QStringList{"3 名员工"};
    QTest::newRow("help") << QStringList{"--help"} << 0
                          << QStringList{"用法：quandel-check", "Usage: quandel-check"} << QStringList{};
    QTest::newRow("unknown option") << QStringList{kWorked, "--fast"} << 2 << QStringList{}
                                    << QStringList{"不认识的选项 --fast"};
    QTest::newRow("nothing to check") << QStringList{} << 2 << QStringList{} << QStringList{"用法："};
}

void QuandelCheckTest::run()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QStringList, out);
    QFETCH(QStringList, err);
    QProcess p;
    p.start(QStringLiteral(QUANDEL_CHECK_PROGRAM), args);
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
    if (args.contains(QStringLiteral("refused.csv")))
        QVERIFY(!QFile::exists(QStringLiteral("refused.csv")));
}

QTEST_GUILESS_MAIN(QuandelCheckTest)
#include "QuandelCheckTest.moc"
