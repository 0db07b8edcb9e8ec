#include "rules/ScriptHistory.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "rules/ScriptFile.h"
#include "rules/ScriptGenerator.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/ExeDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTest>

// The scripts that 生成阶梯 replaces are kept: a copy in 阶梯历史 before the new one takes the old one's
// place, so that a stop between any two steps loses neither.
class ScriptHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void namesByTheTimeReplaced_data();
    void namesByTheTimeReplaced();
    void versionsNewestFirst();
    void neverOverwritten();
    void copyNeverReplacesAFileThatCame();
    void prunedToTheLimit_data();
    void prunedToTheLimit();
    void stoppedAtEveryStep_data();
    void stoppedAtEveryStep();
    void oldFileNotKeptNothingReplaced_data();
    void oldFileNotKeptNothingReplaced();
    void sameBytesKeepNoVersion();
    void firstScriptHasNothingToKeep();
};

namespace {

const QDateTime kWhen(QDate(2027, 1, 3), QTime(9, 30, 5));

ScriptInputs inputs(const QString& amount)
{
    ScriptInputs in;
    in.type = in.typeCal = QStringLiteral("总钟");
    in.goodsIF = in.goodsCal = {QStringLiteral("足疗")};
    in.rules = {QStringLiteral("(总钟>=10)\\总钟\\") + amount};
    return in;
}

QByteArray scriptOf(const ScriptInputs& in)
{
    ScriptGenerator g;
    return ScriptFile::encode(g.Generate(in), 936);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files of the history folder, their bytes by name.
QMap<QString, QByteArray> kept(const testsupport::ExeDir& dir)
{
    QMap<QString, QByteArray> files;
    const QDir history(dir.file(ScriptHistory::folderName()));
    for (const QString& name : history.entryList(QDir::Files | QDir::Hidden))
        files.insert(name, readAll(history.filePath(name)));
    return files;
}

struct Stop {};

} // namespace

void ScriptHistoryTest::namesByTheTimeReplaced_data()
{
    QTest::addColumn<int>("sequence");
    QTest::addColumn<QString>("name");
    QTest::newRow("first in its second") << 1 << "阶梯 2027-01-03 09-30-05.txt";
    QTest::newRow("second in the same second") << 2 << "阶梯 2027-01-03 09-30-05 (2).txt";
    QTest::newRow("twelfth") << 12 << "阶梯 2027-01-03 09-30-05 (12).txt";
}

void ScriptHistoryTest::namesByTheTimeReplaced()
{
    QFETCH(int, sequence);
    QFETCH(QString, name);
    QCOMPARE(ScriptHistory::fileName(kWhen, sequence), name);
    const ScriptHistory::Version v = ScriptHistory::parse(name);
    QCOMPARE(v.replaced, kWhen);
    QCOMPARE(v.sequence, sequence);
    QVERIFY(!ScriptHistory::parse(QStringLiteral("阶梯.txt")).replaced.isValid());
    QVERIFY(!ScriptHistory::parse(QStringLiteral("阶梯 2027-13-03 09-30-05.txt")).replaced.isValid());
    QVERIFY(!ScriptHistory::parse(QStringLiteral("说明 2027-01-03 09-30-05.txt")).replaced.isValid());
}

void ScriptHistoryTest::versionsNewestFirst()
{
    testsupport::ExeDir dir;
    const ScriptHistory history(dir.file(QStringLiteral("阶梯.txt")));
    QVERIFY(history.versions().isEmpty()); // no folder yet
    const QString folder = QStringLiteral("阶梯历史/");
    dir.write(QStringLiteral("阶梯.txt"), "now");
    QDir(dir.path()).mkdir(QStringLiteral("阶梯历史"));
    dir.write(folder + ScriptHistory::fileName(kWhen.addDays(-1)), "a");
    dir.write(folder + ScriptHistory::fileName(kWhen, 2), "c");
    dir.write(folder + ScriptHistory::fileName(kWhen), "b");
    dir.write(folder + QStringLiteral("说明.txt"), "not a version");
    QStringList order;
    for (const ScriptHistory::Version& v : history.versions())
        order << QString::fromUtf8(readAll(v.path));
    QCOMPARE(order, (QStringList{"c", "b", "a"}));
    QCOMPARE(history.folder(), dir.file(QStringLiteral("阶梯历史")));
}

void ScriptHistoryTest::neverOverwritten()
{
    testsupport::ExeDir dir;
    const ScriptHistory history(dir.file(QStringLiteral("阶梯.txt")));
    QStringList paths;
    for (const char* bytes : {"first", "second", "third"}) {
        dir.write(QStringLiteral("阶梯.txt"), bytes);
        paths << history.keep(kWhen);
    }
    QCOMPARE(paths, (QStringList{dir.file(QStringLiteral("阶梯历史/阶梯 2027-01-03 09-30-05.txt")),
                                 dir.file(QStringLiteral("阶梯历史/阶梯 2027-01-03 09-30-05 (2).txt")),
                                 dir.file(QStringLiteral("阶梯历史/阶梯 2027-01-03 09-30-05 (3).txt"))}));
    QCOMPARE(readAll(paths[0]), QByteArray("first"));
    QCOMPARE(readAll(paths[2]), QByteArray("third"));
    QCOMPARE(kept(dir).size(), 3); // nothing left beside them
}

// The copy is named only where no file is: one there at open() or one that came meanwhile stays as it is.
void ScriptHistoryTest::copyNeverReplacesAFileThatCame()
{
    testsupport::ExeDir dir;
    const QString path = dir.file(QStringLiteral("version.txt"));
    dir.write(QStringLiteral("version.txt"), "kept");
    platform::AtomicFile there(path, platform::AtomicFile::Existing::Keep);
    QVERIFY(!there.open());
    QCOMPARE(there.errorString(), QStringLiteral("同名的文件已存在"));

    const QString later = dir.file(QStringLiteral("later.txt"));
    platform::AtomicFile copy(later, platform::AtomicFile::Existing::Keep);
    QVERIFY(copy.open());
    QVERIFY(copy.write("copy"));
    dir.write(QStringLiteral("later.txt"), "came meanwhile");
    QVERIFY(!copy.commit());
    QCOMPARE(copy.errorString(), QStringLiteral("同名的文件已存在"));
    QCOMPARE(readAll(later), QByteArray("came meanwhile"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // the new file gone
}

void ScriptHistoryTest::prunedToTheLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("left");
    QTest::newRow("0: every version") << 0 << 5;
    QTest::newRow("the newest 2") << 2 << 2;
    QTest::newRow("more than there are") << 9 << 5;
}

void ScriptHistoryTest::prunedToTheLimit()
{
    QFETCH(int, limit);
    QFETCH(int, left);
    testsupport::ExeDir dir;
    const ScriptHistory history(dir.file(QStringLiteral("阶梯.txt")), limit);
    for (int i = 0; i < 5; ++i) {
        dir.write(QStringLiteral("阶梯.txt"), QByteArray::number(i));
        history.keep(kWhen.addSecs(i));
    }
    dir.write(QStringLiteral("阶梯历史/说明.txt"), "kept whatever the limit");
    QCOMPARE(history.prune(), 5 - left);
    const QList<ScriptHistory::Version> versions = history.versions();
    QCOMPARE(versions.size(), left);
    QCOMPARE(readAll(versions.first().path), QByteArray("4"));
    QVERIFY(QFile::exists(dir.file(QStringLiteral("阶梯历史/说明.txt"))));
}

void ScriptHistoryTest::stoppedAtEveryStep_data()
{
    QTest::addColumn<ScriptFile::Step>("stop");
    QTest::addColumn<bool>("newInForce"); // after the stop
    QTest::addColumn<bool>("oldKept");
    QTest::newRow("new written beside") << ScriptFile::Step::NewWritten << false << false;
    QTest::newRow("old kept") << ScriptFile::Step::OldKept << false << true;
    QTest::newRow("new in place") << ScriptFile::Step::NewInPlace << true << true;
    QTest::newRow("history pruned") << ScriptFile::Step::HistoryPruned << true << true;
}

// Stops the write after each step, as a power cut would: at every point, and after the stop, one complete
// script is at 阶梯.txt, and the old one is there or in the history. With a limit of 1 the older version
// goes only once the new one is in place.
void ScriptHistoryTest::stoppedAtEveryStep()
{
    QFETCH(ScriptFile::Step, stop);
    QFETCH(bool, newInForce);
    QFETCH(bool, oldKept);
    testsupport::ExeDir dir;
    const QString path = dir.file(QStringLiteral("阶梯.txt"));
    const QByteArray older = scriptOf(inputs(QStringLiteral("3")));
    const QByteArray old = scriptOf(inputs(QStringLiteral("5")));
    const QByteArray now = scriptOf(inputs(QStringLiteral("6")));
    QVERIFY(QDir(dir.path()).mkdir(ScriptHistory::folderName()));
    dir.write(QStringLiteral("阶梯历史/") + ScriptHistory::fileName(kWhen.addDays(-1)), older);
    dir.write(QStringLiteral("阶梯.txt"), old);
    const ScriptHistory history(path, 1);

    QList<ScriptFile::Step> seen;
    const auto sound = [&] {
        const QByteArray inForce = readAll(path);
        QVERIFY2(inForce == old || inForce == now, "阶梯.txt is neither script whole");
        QVERIFY2(inForce == old || kept(dir).values().contains(old), "the old script is lost");
    };
    ScriptFile::Keeping keeping{&history, kWhen, [&](ScriptFile::Step s) {
                                    seen << s;
                                    sound();
                                    if (s == stop)
                                        throw Stop{};
                                }};
    ScriptGenerator g;
    bool stopped = false;
    try {
        ScriptFile::writeChecked(g, inputs(QStringLiteral("6")), path, 936, keeping);
    } catch (const Stop&) {
        stopped = true;
    }
    QVERIFY(stopped);
    QCOMPARE(seen.last(), stop);
    QCOMPARE(seen.size(), int(stop) + 1); // every step before it came first
    sound();
    QCOMPARE(readAll(path) == now, newInForce);
    QCOMPARE(kept(dir).values().contains(old), oldKept);
    QVERIFY(!kept(dir).values().contains(now));
    // The older version is only pruned after the new script is in place.
    QCOMPARE(kept(dir).values().contains(older), stop != ScriptFile::Step::HistoryPruned);
    // No half file beside them.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("阶梯.txt")});
}

void ScriptHistoryTest::oldFileNotKeptNothingReplaced_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("says");
    QTest::newRow("a file where the folder goes") << "file"
                                                  << "位置上有一个同名的文件";
    QTest::newRow("a folder without write permission") << "read-only"
                                                       << "存不进历史文件夹";
    QTest::newRow("the old script unreadable") << "unreadable"
                                               << "读不出它";
}

void ScriptHistoryTest::oldFileNotKeptNothingReplaced()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, says);
    testsupport::ExeDir dir;
    const QString path = dir.file(QStringLiteral("阶梯.txt"));
    const QByteArray old = scriptOf(inputs(QStringLiteral("5")));
    dir.write(QStringLiteral("阶梯.txt"), old);
    const QString folder = dir.file(QStringLiteral("阶梯历史"));
    if (obstacle == u"file") {
        dir.write(QStringLiteral("阶梯历史"), "a file");
    } else if (obstacle == u"read-only") {
#ifdef Q_OS_WIN
        QSKIP("Windows keeps no read-only attribute on a folder's files");
#endif
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    } else {
        // Root reads it all the same, and Windows has no permission bit for reading.
        if (!QFile::setPermissions(path, QFileDevice::Permissions()) || readAll(path) == old)
            QSKIP("the test runs with the right to read any file");
    }
    const ScriptHistory history(path);
    ScriptGenerator g;
    const auto message = testsupport::errorOf([&] {
        ScriptFile::writeChecked(g, inputs(QStringLiteral("6")), path, 936, {&history, kWhen, {}});
    });
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(message);
    QVERIFY2(message->contains(says), qPrintable(*message));
    QVERIFY2(message->contains(QStringLiteral("阶梯文件没有生成，现行的“阶梯.txt”保持不变")),
             qPrintable(*message));
    QVERIFY2(message->contains(QStringLiteral("然后再按“生成阶梯”")), qPrintable(*message));
    QCOMPARE(readAll(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".阶梯")),
             QStringList());
}

void ScriptHistoryTest::sameBytesKeepNoVersion()
{
    testsupport::ExeDir dir;
    const QString path = dir.file(QStringLiteral("阶梯.txt"));
    dir.write(QStringLiteral("阶梯.txt"), scriptOf(inputs(QStringLiteral("5"))));
    const ScriptHistory history(path);
    ScriptGenerator g;
    QList<ScriptFile::Step> seen;
    ScriptFile::writeChecked(g, inputs(QStringLiteral("5")), path, 936,
                             {&history, kWhen, [&](ScriptFile::Step s) { seen << s; }});
    QCOMPARE(seen, (QList<ScriptFile::Step>{ScriptFile::Step::NewWritten, ScriptFile::Step::NewInPlace,
                                            ScriptFile::Step::HistoryPruned}));
    QVERIFY(history.versions().isEmpty());
}

void ScriptHistoryTest::firstScriptHasNothingToKeep()
{
    testsupport::ExeDir dir;
    const QString path = dir.file(QStringLiteral("阶梯.txt"));
    const ScriptHistory history(path);
    ScriptGenerator g;
    ScriptFile::writeChecked(g, inputs(QStringLiteral("5")), path, 936, {&history, {}, {}});
    QCOMPARE(readAll(path), scriptOf(inputs(QStringLiteral("5"))));
    QVERIFY(!QFileInfo::exists(history.folder()));
}

QTEST_GUILESS_MAIN(ScriptHistoryTest)
#include "ScriptHistoryTest.moc"
