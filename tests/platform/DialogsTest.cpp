/*
 * Opens real modal dialogs through platform::dialogs() and answers them as an operator would. Such
 * a call doesn't return until its dialog closes, so each test first leaves a handler with
 * onNextModal and then makes the call. The handler gets the dialog while it is open, notes what it
 * shows in the test's local variables and presses a button or key; the test compares those notes
 * and the returned value afterwards. The order matters: a call made without a handler would wait
 * for an answer that nobody gives.
 */
#include "platform/Dialogs.h"
#include "platform/Application.h"
#include "tests/support/NextModal.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The real message boxes, as the operator meets them: Chinese buttons, and questions with buttons of our own.
class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void messageBoxButtonsAreChinese_data();
    void messageBoxButtonsAreChinese();
    void askShowsItsButtons();
    void askAnswers_data();
    void askAnswers();
    void messageBoxWithDetail();
    void fileNames_data();
    void fileNames();
};

namespace {

// The texts of the buttons the operator sees, left to right.
QStringList visibleButtons(const QMessageBox* box)
{
    QList<QAbstractButton*> buttons;
    // A button is visible only while its box is on the screen, so this has to be called from the
    // handler and not after the box has closed.
    for (QAbstractButton* b : box->buttons())
        if (b->isVisible())
            buttons.append(b);
    // The box lists its buttons in no promised order, so their place on the screen is taken from
    // x, which is measured within their common parent.
    std::sort(buttons.begin(), buttons.end(),
              [](const QAbstractButton* a, const QAbstractButton* b) { return a->x() < b->x(); });
    QStringList texts;
    for (const QAbstractButton* b : buttons)
        texts.append(b->text());
    return texts;
}

// Waits until the file dialog is the active window and lists the files folder holds. Qt's dialog reads the
// folder on a thread and moves the focus once its window is activated; answering before both have happened
// races its own handling of the name field and the selection.
bool settled(QFileDialog* d, const QString& folder, int files)
{
    d->activateWindow();
    if (!QTest::qWaitForWindowActive(d))
        return false;
    // A child that Qt's own file dialog creates for itself. If it isn't found, the answer is false
    // and not a crash.
    auto* model = d->findChild<QFileSystemModel*>();
    // The count starts low and grows as the folder is read, so it is asked again, with events
    // being handled in between, until it equals the number of files or ten seconds have passed.
    return model && QTest::qWaitFor([&] { return model->rowCount(model->index(folder)) == files; }, 10000);
}

} // namespace

void DialogsTest::messageBoxButtonsAreChinese_data()
{
    // One number carries both the set of buttons and the icon, joined by a bitwise or.
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("OK") << (platform::MB_OK | platform::MB_ICONINFORMATION) << QStringList{"确定"};
    QTest::newRow("OK and Cancel") << (platform::MB_OKCANCEL | platform::MB_ICONQUESTION)
                                   << QStringList{"确定", "取消"};
}

void DialogsTest::messageBoxButtonsAreChinese()
{
    QFETCH(unsigned, flags);
    QFETCH(QStringList, buttons);
    QStringList shown;
    // The locals are captured by reference, which holds because the handler runs inside the
    // messageBox call below, while they still exist.
    testsupport::onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // On failure this returns from the handler alone, not from the test function.
        QVERIFY(box);
        shown = visibleButtons(box);
        // Both rows expect IDOK, so this also shows that OK is the default when Cancel is there
        // too.
        box->defaultButton()->click();
    });
    QCOMPARE(platform::dialogs().messageBox(QStringLiteral("阶梯文件生成成功!"),
                                            QStringLiteral("Mavo软件提示"), flags),
             platform::IDOK);
    // Both lists are sorted by text, which leaves the comparison to check which buttons there are
    // and not where they stand.
    std::sort(shown.begin(), shown.end());
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(shown, buttons); // their order follows the platform's convention
}

void DialogsTest::askShowsItsButtons()
{
    QString text;
    QStringList shown;
    QString byDefault;
    testsupport::onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        // Read here because the box belongs to the call and is not to be counted on once ask has
        // returned.
        text = box->text();
        shown = visibleButtons(box);
        byDefault = box->defaultButton()->text();
        box->defaultButton()->click();
    });
    // The 1 is the place, counted from 0, of the default button in the list, here 不生成. The result
    // is counted in the same way, so clicking the default gives 1.
    const int answer =
        platform::dialogs().ask(QStringLiteral("关闭前生成阶梯文件吗？"), QStringLiteral("Mavo软件提示"),
                                {QStringLiteral("生成"), QStringLiteral("不生成"), QStringLiteral("取消")}, 1,
                                platform::MB_ICONQUESTION);
    QCOMPARE(text, QStringLiteral("关闭前生成阶梯文件吗？"));
    // Unlike the message box test, this compares the order as well: ask shows its buttons left to
    // right as they were given, whatever the platform's convention.
    QCOMPARE(shown, (QStringList{"生成", "不生成", "取消"}));
    QCOMPARE(byDefault, QStringLiteral("不生成"));
    QCOMPARE(answer, 1);
}

void DialogsTest::askAnswers_data()
{
    QTest::addColumn<QString>("act");
    QTest::addColumn<int>("answer");
    QTest::newRow("click the third") << "click 2" << 2;
    QTest::newRow("click the first") << "click 0" << 0;
    QTest::newRow("Enter takes the default") << "enter" << 1;
    // Leaving without a choice gives -1, which no button can give. It is not mapped to the last
    // button, even where that one reads like a way out.
    QTest::newRow("Escape") << "escape" << -1;
    QTest::newRow("closed by the title bar") << "close" << -1;
}

void DialogsTest::askAnswers()
{
    QFETCH(QString, act);
    QFETCH(int, answer);
    testsupport::onNextModal([act](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        if (act.startsWith(QLatin1String("click "))) {
            // For "click 2", mid(6) leaves "2" and the wanted text is 以后. This list has to match
            // the one passed to ask below, in the same order.
            const QString wanted = QStringList{"是", "否", "以后"}.at(act.mid(6).toInt());
            for (QAbstractButton* b : box->buttons())
                if (b->text() == wanted)
                    QTest::mouseClick(b, Qt::LeftButton);
        } else if (act == "enter") {
            // The key goes to the box and not to a button, so it is the box that has to pass it on
            // to its default button.
            QTest::keyClick(box, Qt::Key_Return);
        } else if (act == "escape") {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            // Asks the window to close, as its title bar does, without any button being clicked.
            box->close();
        }
    });
    QCOMPARE(platform::dialogs().ask(QStringLiteral("现在更新吗？"), QStringLiteral("Mavo软件提示"),
                                     {QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("以后")}, 1,
                                     platform::MB_ICONWARNING),
             answer);
}

void DialogsTest::messageBoxWithDetail()
{
    QString text, detail;
    testsupport::onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        text = box->text();
        // The detail is expected in the informative text and the message in the main text, so a
        // mix-up of the two arguments would be noticed.
        detail = box->informativeText();
        box->defaultButton()->click();
    });
    QCOMPARE(platform::dialogs().messageBoxWithDetail(
                 QStringLiteral("阶梯文件生成成功!"), QStringLiteral("已写入 /opt/阶梯.txt"),
                 QStringLiteral("Mavo软件提示"), platform::MB_ICONINFORMATION),
             platform::IDOK);
    QCOMPARE(text, QStringLiteral("阶梯文件生成成功!"));
    QCOMPARE(detail, QStringLiteral("已写入 /opt/阶梯.txt"));
}

// An empty "typed" accepts what the dialog offers, "-" presses Cancel, and anything else is
// entered as the name.
void DialogsTest::fileNames_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("typed");  // file name typed before accepting; "-": cancelled
    QTest::addColumn<QString>("chosen"); // in the folder; empty: none

    QTest::newRow("open offers the start file") << false << ""
                                                << "阶梯.txt";
    QTest::newRow("open another") << false << "上月.txt"
                                  << "上月.txt";
    QTest::newRow("open cancelled") << false << "-"
                                    << "";
    // The name is new in the folder, so no question about overwriting comes up. It also ends in
    // .pdf under a *.txt filter and has to come back without .txt added to it.
    QTest::newRow("save to a new name") << true << "规则说明.pdf"
                                        << "规则说明.pdf";
    QTest::newRow("save cancelled") << true << "-"
                                    << "";
}

// The real file dialogs: they start in the start file's folder with that file offered; Cancel gives nothing.
// The name is typed into the dialog's name field and its button pressed, as the operator does.
void DialogsTest::fileNames()
{
    QFETCH(bool, save);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    // Both names match the first filter, *.txt, so the dialog lists both, and their number is what
    // settled waits for.
    const QStringList present{QStringLiteral("阶梯.txt"), QStringLiteral("上月.txt")};
    for (const QString& name : present) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString start = dir.filePath(QStringLiteral("阶梯.txt"));
    bool ready = false;
    QString shownIn;
    QStringList offered;
    testsupport::onNextModal([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        QVERIFY(d);
        // The result is kept and checked after the dialog has closed. A check here would leave the
        // handler with the dialog still open.
        ready = settled(d, dir.path(), int(present.size()));
        // Folder and selection are read before anything is typed, as typing changes what is
        // selected.
        shownIn = d->directory().absolutePath();
        offered = d->selectedFiles();
        auto* buttons = d->findChild<QDialogButtonBox*>();
        // The object name that Qt's own dialog gives to its name field.
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(buttons && name);
        if (typed == "-") {
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            return;
        }
        if (!typed.isEmpty()) {
            // With the field out of focus the dialog would keep the start file selected beside the name.
            QTest::mouseClick(name, Qt::LeftButton);
            QVERIFY(name->hasFocus());
            name->setText(typed);
        }
        // The accepting button differs with the kind of dialog, and asking for the wrong one gives
        // null. The check below thus also tells whether a save or an open dialog was shown.
        QPushButton* ok = buttons->button(save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
        QVERIFY(ok && ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    // Has to exist before the blocking call below; what it lists in "stuck" is looked at first,
    // since the other results mean little if a dialog had hung.
    const testsupport::ModalDeadline deadline;
    const QString title = QStringLiteral("打开阶梯");
    const QString filter = QStringLiteral("阶梯文件 (*.txt);;所有文件 (*)");
    const QString path = save ? platform::dialogs().saveFileName(title, start, filter)
                              : platform::dialogs().openFileName(title, start, filter);
    QVERIFY2(deadline.stuck.isEmpty(), qPrintable(deadline.stuck.join(QStringLiteral(", "))));
    QVERIFY(ready);
    QCOMPARE(shownIn, dir.path());
    QCOMPARE(offered, QStringList{start});
    // Cancel is expected to give an empty path, not the folder and not the start file.
    QCOMPARE(path, chosen.isEmpty() ? QString() : dir.filePath(chosen));
}

// Written out because QTEST_MAIN would create a plain QApplication, while these dialogs are to run
// under platform::Application. It has to be created before any widget.
int main(int argc, char* argv[])
{
    platform::Application app(argc, argv);
    DialogsTest test;
    // The number of failed tests becomes the exit code, so 0 means success.
    return QTest::qExec(&test, argc, argv);
}

#include "DialogsTest.moc"
