#pragma once

#include "app/QuandelFrm.h"
#include "platform/Application.h"
#include "platform/DeploymentSettings.h"
#include "rules/ScriptFile.h"
#include "settings/MavoAppInfoUnt.h"
#include "tests/support/ExeDir.h"
#include "tests/support/NextModal.h"
#include "tests/support/TestDialogs.h"

#include <memory>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

// The fixture of the window's tests: a fresh window shown in a folder of its own, with recording boxes, and
// what an operator does to it: mouse clicks and typed keys on the focused control.
class WindowTest : public QObject {
    Q_OBJECT
protected slots:
    void init();
    void cleanup();

protected:
    // Called by init() once the folder and the boxes are made, before the window: what a test puts into the
    // folder for the window to find. A failure in it stops init() before the window is made.
    virtual void prepareFolder() {}
    // Whether init() makes and shows the window; a test that starts the window itself says no.
    virtual bool windowAtInit() const { return true; }
    void click(QWidget* w);
    // ASCII as key strokes; anything else arrives as an input method commits it.
    void type(const QString& text);
    void enter();
    // Enter pressed on the control named from on page; returns the control that has the focus then.
    QWidget* enterFrom(int page, const QString& from);
    void showPage(int index);
    QStringList entries(const QListWidget* list) const;
    // Three entries added to list as the operator adds them; returns them.
    QStringList fill(QListWidget* list);
    void run(QListWidget* list, const QString& script);
    QMenu* openMenu(QListWidget* list, int row);
    QMenu* openProblemMenu(int row);
    void retype(QWidget* field, const QString& text);
    void steps(const QString& script);
    void typeFigures(const QStringList& figures);
    void startBuildingAfterFirstPaint();

    std::unique_ptr<testsupport::ExeDir> m_dir;
    std::unique_ptr<testsupport::TestDialogs> m_dialogs;
    std::unique_ptr<TQuandelForm> f;
    QFont m_applicationFont; // before the window was made
};

// The bytes of a file of tests/data.
QByteArray testData(const char* name);
// What an edit or an editable drop-down shows.
QString shownText(QWidget* w);
// The object names of widgets, in order.
QStringList objectNames(const QList<QWidget*>& widgets);

// The main() of a window test: the application as the program makes it; closing the window is under test,
// so the test program must outlive it.
#define QUANDEL_WINDOW_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        platform::Application app(argc, argv);                                                               \
        platform::Application::setApplicationName(QStringLiteral("Quandel"));                                \
        platform::Application::setQuitOnLastWindowClosed(false);                                             \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
