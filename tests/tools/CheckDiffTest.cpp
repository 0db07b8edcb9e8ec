/*
 * Runs the quandel-check program once per table row and compares its exit status and output with
 * the expected texts. initTestCase first writes the scripts that the rows name into a temporary
 * folder and makes it the current directory. The child process inherits that directory, so bare
 * names such as bands.txt resolve there, while kWorked and kTierTen are paths into the test data.
 */
#include "platform/AtomicFile.h"
#include "rules/ScriptFile.h"
#include "rules/ScriptGenerator.h"
#include "tests/support/WorkedExample.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// quandel-check --diff as a process: the changes between two scripts one a line, in the 生成阶梯 box's
// words, and the exit status that scripts of several shops can test.
class CheckDiffTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void diff_data();
    void diff();
};

namespace {

const QString kWorked = QStringLiteral(QUANDEL_TEST_DATA_DIR "/worked-example.gbk.txt");
const QString kTierTen = QStringLiteral(QUANDEL_TEST_DATA_DIR "/worked-example-second-tier-10.gbk.txt");

} // namespace

void CheckDiffTest::initTestCase()
{
    // Static, so that the folder outlasts this function: the rows run later and need its files.
    static QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(platform::replaceFile(QStringLiteral("other.txt"),
                                  ScriptFile::encode(testsupport::scriptNotTheBuilders(), 936)));
    // The worked example in UTF-8 with its mark: another file, the same rules.
    ScriptGenerator g;
    ScriptInputs in;
    in.type = in.typeCal = QStringLiteral("总钟");
    in.goodsIF = in.goodsCal = {QStringLiteral("足疗")};
    in.rules = {QStringLiteral("(总钟>=10)and(总钟<20)\\总钟\\5"), QStringLiteral("(总钟>=20)\\总钟\\8")};
    in.cardRules = {QStringLiteral("(售卡业绩>=1000)\\提成比例\\0.05")};
    QVERIFY(platform::replaceFile(QStringLiteral("utf8.txt"), ScriptFile::encode(g.Generate(in), 65001)));
    // Only the count tiers become progressive. The card tier keeps its kind, which is why the row
    // that reads bands.txt still expects 售卡阶梯：不变.
    in.countKind = RuleLines::TierKind::Progressive;
    QVERIFY(platform::replaceFile(QStringLiteral("bands.txt"), ScriptFile::encode(g.Generate(in), 936)));
}

void CheckDiffTest::diff_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // the whole of standard output
    QTest::addColumn<QString>("err"); // a part of standard error; empty: none

    QTest::newRow("the same file")
        << QStringList{"--diff", kWorked, kWorked} << 0
        << "规则完全相同，生成的阶梯文件不会有任何变化。\n钟数阶梯：不变\n售卡阶梯：不变\n"
        << "";
    // The status follows the rules and not the bytes: the files differ in encoding, yet the result
    // is 0.
    QTest::newRow("another code page, the same rules")
        << QStringList{"--diff", kWorked, "utf8.txt"} << 0
        << "规则完全相同，生成的阶梯文件不会有任何变化。\n钟数阶梯：不变\n"
           "售卡阶梯：不变\n"
        << "";
    // Only what differs is listed: the first count tier gets no line, while a kind of tier without
    // any change is reported as 不变.
    QTest::newRow("a tier's amount") << QStringList{"--diff", kWorked, kTierTen} << 1
                                     << "钟数阶梯第2档：每钟 8 元 → 每钟 10 元\n售卡阶梯：不变\n"
                                     << "";
    QTest::newRow("the other way round") << QStringList{"--diff", kTierTen, kWorked} << 1
                                         << "钟数阶梯第2档：每钟 10 元 → 每钟 8 元\n售卡阶梯：不变\n"
                                         << "";
    QTest::newRow("--diff after the files") << QStringList{kWorked, kTierTen, "--diff"} << 1
                                            << "钟数阶梯第2档：每钟 8 元 → 每钟 10 元\n售卡阶梯：不变\n"
                                            << "";
    // Once progressive, the tier from 10 to under 20 is worded as the turns it pays for, the 10th
    // to the 19th. The amounts stay the same, so no line mentions them.
    QTest::newRow("the count tiers made 超额累进")
        << QStringList{"--diff", kWorked, "bands.txt"} << 1
        << "钟数阶梯计算方式：按达到的档全额计算 → 超额累进\n钟数阶梯第1档：总钟 10 钟及以上、不足 20 钟 → 第 "
           "10–19 钟\n钟数阶梯第2档：总钟 20 钟及以上 → 第 20 钟起\n售卡阶梯：不变\n"
        << "";
    // From here on a status above 1 means that no comparison was made: 2 for a script or command
    // line that is refused, 3 for a file that can't be opened. Standard output must then be empty.
    QTest::newRow("not the builder's") << QStringList{"--diff", kWorked, "other.txt"} << 2 << ""
                                       << "other.txt：这不是阶梯生成器写出的脚本";
    QTest::newRow("missing") << QStringList{"--diff", "nothing.txt", kWorked} << 3 << ""
                             << "nothing.txt：打不开：";
    QTest::newRow("one file only") << QStringList{"--diff", kWorked} << 2 << ""
                                   << "--diff 后面要跟两个阶梯文件";
    QTest::newRow("with another option") << QStringList{"--diff", kWorked, kTierTen, "--figures"} << 2 << ""
                                         << "--diff 后面要跟两个阶梯文件";
    // The two text columns aren't compared for this row: diff() looks for three phrases of the
    // help text and returns before it reaches them.
    QTest::newRow("--help says so") << QStringList{"--help"} << 0 << ""
                                    << "";
}

void CheckDiffTest::diff()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess p;
    p.start(QStringLiteral(QUANDEL_CHECK_PROGRAM), args);
    // False when the program can't be started or runs for more than a minute; either fails the row
    // here.
    QVERIFY(p.waitForFinished(60000));
    const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(p.readAllStandardError());
    const QByteArray shown = ("stdout: " + stdOut + "\nstderr: " + stdErr).toUtf8();
    // Comes before the status check because exitCode() means something only after a normal exit.
    QVERIFY2(p.exitStatus() == QProcess::NormalExit, shown.constData());
    QVERIFY2(p.exitCode() == status, shown.constData());
    if (args == QStringList{"--help"}) {
        QVERIFY2(stdOut.contains(QStringLiteral("quandel-check --diff 旧阶梯文件 新阶梯文件")),
                 shown.constData());
        QVERIFY2(stdOut.contains(QStringLiteral("0 两个阶梯提成的算法相同，1 有不同")), shown.constData());
        QVERIFY2(stdOut.contains(QStringLiteral("Exit status: 0 both pay the same way, 1 they differ")),
                 shown.constData());
        return;
    }
    // Compared whole, so that one change line too many also fails the row.
    QVERIFY2(stdOut == out, shown.constData());
    if (err.isEmpty())
        QVERIFY2(stdErr.isEmpty(), shown.constData());
    else
        QVERIFY2(stdErr.contains(err), shown.constData());
}

QTEST_GUILESS_MAIN(CheckDiffTest)
#include "CheckDiffTest.moc"
