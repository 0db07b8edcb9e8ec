// The installed program's window, from the folder the Windows installer made: the test program is copied
// there (tests/packaging/InstallerTest.sh), so it reads the quandel.conf the installer wrote beside it, loads
// the installed Qt and its plugins, and writes the worked example, typed and clicked as an operator would,
// into the script folder the installer was given.
//
//   test_installedwindow.exe SCRIPT-FOLDER [Qt Test arguments]

#include "app/QuandelFrm.h"
#include "platform/DeploymentSettings.h"
#include "platform/ExePath.h"
#include "rules/ScriptFile.h"
#include "tests/support/TestDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {
// Set by main() before the tests run, with native separators, since both tests compare it as a
// plain string.
QString g_scriptFolder; // as the installer was told
} // namespace

// Qt Test runs the slots in the order declared, so the settings are checked before the example
// that depends on them. Each test stands alone otherwise; they share only g_scriptFolder.
class InstalledWindowTest : public QObject {
    Q_OBJECT
private slots:
    void settingsBesideTheProgram();
    void workedExampleIntoTheScriptFolder();

private:
    void click(QWidget* w);
    void type(const QString& text);
    void retype(QWidget* w, const QString& text);
};

void InstalledWindowTest::click(QWidget* w)
{
    // Combo boxes passed here have to be editable, since the click goes to their inner edit.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        w = combo->lineEdit();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
}

// ASCII as key strokes; Chinese arrives as an input method commits it.
void InstalledWindowTest::type(const QString& text)
{
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    // 足疗 arrives as two commits, one for each character.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(target, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(target, &commit);
        }
    }
}

void InstalledWindowTest::retype(QWidget* w, const QString& text)
{
    click(w);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    // The first character typed replaces the selection, so Delete is needed only when there is
    // nothing to type.
    if (text.isEmpty())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    else
        type(text);
}

void InstalledWindowTest::settingsBesideTheProgram()
{
    // Both sides are converted so that a slash against a backslash does not count as a difference.
    // exeDir() has to end in a separator for the joined path to match.
    QCOMPARE(QDir::toNativeSeparators(platform::DeploymentSettings::location()),
             QDir::toNativeSeparators(platform::exeDir() + QStringLiteral("quandel.conf")));
    QCOMPARE(QDir::toNativeSeparators(platform::DeploymentSettings::process().scriptFolder), g_scriptFolder);
}

void InstalledWindowTest::workedExampleIntoTheScriptFolder()
{
    const platform::DeploymentSettings& settings = platform::DeploymentSettings::process();
    // Declared before the window, so it is in place for each message and is destroyed after the
    // window.
    testsupport::TestDialogs dialogs;
    TQuandelForm f(settings);
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));

    click(f.edtGoodsIF);
    type(QStringLiteral("足疗"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    click(f.edtGoodsCal);
    type(QStringLiteral("足疗"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The first tier has both bounds: at least 10 and below 20 gives 5.
    retype(f.cbbSymbol1, QStringLiteral(">="));
    retype(f.edtIFNum1, QStringLiteral("10"));
    retype(f.cbbSymbol2, QStringLiteral("<"));
    retype(f.edtIFNum2, QStringLiteral("20"));
    retype(f.edtRuleMoney, QStringLiteral("5"));
    click(f.btnAddRule);
    // The second tier is open at the top, at least 20 gives 8, so the second condition is emptied
    // before the rule is added.
    retype(f.cbbSymbol2, QString());
    retype(f.edtIFNum2, QString());
    retype(f.edtIFNum1, QStringLiteral("20"));
    retype(f.edtRuleMoney, QStringLiteral("8"));
    click(f.btnAddRule);

    QTabBar* bar = f.pgcMian->tabBar();
    // The card fields are on page 1, which has to be showing before they can be clicked and take
    // the focus.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QCOMPARE(f.pgcMian->currentIndex(), 1);
    retype(f.cbbCardSymbol1, QStringLiteral(">="));
    retype(f.edtCardSale1, QStringLiteral("1000"));
    retype(f.edtRebate, QStringLiteral("0.05"));
    click(f.btnAddCardSaleRule);
    // Checked before generating, so a slip in the typing shows up here and not as a difference in
    // the file.
    QCOMPARE(f.lstRules->count(), 2);
    QCOMPARE(f.lstCardSaleRule->count(), 1);

    click(f.btnSave);
    // Exactly one message may appear; the count also guards the index used next.
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].text, QStringLiteral("阶梯文件生成成功!"));
    QFile written(ScriptFile::path(settings.scriptFolder));
    // absolutePath() is absolute and, below a root, has no separator at the end, so the folder
    // must be given to the program in that form.
    QCOMPARE(QDir::toNativeSeparators(QFileInfo(written).absolutePath()), g_scriptFolder);
    QVERIFY2(written.open(QIODevice::ReadOnly), qPrintable(written.fileName()));
    QFile expected(QStringLiteral(QUANDEL_TEST_DATA_DIR "/worked-example.gbk.txt"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    // Both files are read without text conversion, so encoding and line ends have to agree byte
    // for byte.
    QCOMPARE(written.readAll(), expected.readAll());
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        qCritical("usage: test_installedwindow SCRIPT-FOLDER [Qt Test arguments]");
        return 2;
    }
    // The folder is taken out so that Qt Test does not see it as an argument of its own: program,
    // folder, -v2 becomes program, -v2.
    g_scriptFolder = QDir::toNativeSeparators(args.takeAt(1));
    InstalledWindowTest test;
    return QTest::qExec(&test, args);
}

#include "InstalledWindowTest.moc"
