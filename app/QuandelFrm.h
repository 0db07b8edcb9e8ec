#pragma once

#include "app/CardRulesPage.h"
#include "app/CountRulesPage.h"
#include "app/TrialPage.h"
#include "rules/RuleSheet.h"
#include "rules/ScriptChecks.h"
#include "rules/ScriptGenerator.h"
#include "rules/TrialCalculation.h"

#include <functional>
#include <QChar>
#include <QHash>
#include <QList>
#include <QWidget>

class HistoryWindow;
class ListEditor;
class QAction;
class QKeyEvent;
class QKeySequence;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class StaffTableView;
class TMavoAppInfo;
namespace platform {
struct DeploymentSettings;
}

// The builder window: categories and tier rules on two pages, a trial calculation on the third, and the
// button that writes the script. It composes one class per page (CountRulesPage, CardRulesPage, TrialPage)
// and the ListEditor of their lists, and keeps what spans the pages: the inputs as a whole, 生成阶梯, the
// file commands and Enter moving through the controls. A thin view: the script comes from ScriptGenerator
// and ScriptFile, the checks from ScriptChecks, reading a script back from ScriptInputsReader. The pages'
// controls are the window's, under the names the operator's manual and the tests know.
class TQuandelForm : public QWidget,
                     public CountRulesControls,
                     public CardRulesControls,
                     public TrialControls {
    Q_OBJECT
public:
    // The window under the process's deployment settings (DeploymentSettings::process(), which throws
    // platform::Error for a malformed quandel.conf).
    explicit TQuandelForm(QWidget* parent = nullptr);
    // When the pages not shown first (售卡阶梯规则, 试算) get their controls.
    enum class PageBuild {
        AtOnce,          // with the window
        AfterFirstPaint, // right after the window's first paint, or before, when something reaches them
    };

    // The window under settings: their code page for the checks, the script written and the script opened,
    // and all of them in MavoAppInfo1. With PageBuild::AfterFirstPaint the controls of the pages not shown
    // first, btnStaffTable and tabOrder() are nullptr (empty) until buildHiddenPages(): the commands and
    // handlers here build them first, and so does the operator's first key or click.
    explicit TQuandelForm(const platform::DeploymentSettings& settings, QWidget* parent = nullptr,
                          PageBuild build = PageBuild::AtOnce);
    ~TQuandelForm() override;

    // The window's own controls; the pages' come with their controls' structs.
    QTabWidget* pgcMian;
    QWidget* TabSheet1; // 钟数阶梯规则
    QWidget* ts1;       // 售卡阶梯规则
    QWidget* tsTrial;   // 试算
    QPushButton* btnSave;

    // The file commands: a push button in the tab row, left of btnSave, with a drop-down menu.
    QPushButton* btnFile;
    QMenu* mnuFile;
    QAction* actOpen;      // 打开阶梯… (Ctrl+O)
    QAction* actPrint;     // 打印规则说明… (Ctrl+P)
    QAction* actExportPdf; // 导出PDF… (Ctrl+E)
    QAction* actHistory;   // 历史阶梯… (Ctrl+H)

    // The window's status line beneath the pages: shown only while it has something to say (the script in
    // force that couldn't be opened at the start, a version opened from the history); nullptr until then.
    QLabel* lblStatus = nullptr;
    // 历史阶梯…: the scripts that 生成阶梯 replaced; made at the first call, nullptr until then.
    HistoryWindow* historyWindow = nullptr;

    // 员工提成表… on the trial page: every staff member's commission under these rules, in a window of its
    // own (staffTable), since the page has no room for a table. The table is made at the first click, for
    // the start doesn't need it: nullptr until then.
    QPushButton* btnStaffTable = nullptr;
    StaffTableView* staffTable = nullptr;

    // The shared library's settings component; created and freed with the window, unused by the builder.
    TMavoAppInfo* MavoAppInfo1;

    // Gives the pages not shown first their controls, when they have none yet.
    void buildHiddenPages();
    // Whether they have.
    bool hiddenPagesBuilt() const { return m_editor != nullptr; }

    // The pages.
    CountRulesPage* countRulesPage() const { return m_countPage; }
    CardRulesPage* cardRulesPage() const { return m_cardPage; }
    TrialPage* trialPage() const { return m_trialPage; }

    // Adds a command to the file menu, with a shortcut that works wherever the focus is in the window;
    // returns its action. run must not throw.
    QAction* addFileCommand(const QString& text, const QKeySequence& key, std::function<void()> run);
    // The rule sheet of the current inputs, dated today, for the staff room.
    RuleSheet ruleSheet() const;
    // The trial page's figure field for the host's field name ("足疗|次数"), or nullptr.
    QLineEdit* figureEdit(const QString& field) const;
    // The trial calculation as the page shows it.
    const TrialCalculation::Result& trialResult() const;

    // The last script written.
    const QString& mmoJT() const { return m_mmoJT; }
    // The script generator, with the type variables of the last generation.
    const ScriptGenerator& generator() const { return m_generator; }
    // Controls that Enter moves through, in the window's tab order.
    const QList<QWidget*>& tabOrder() const { return m_tabOrder; }

    // Event handlers. Key handlers act on Enter ("\r") and leave every other key alone.
    void FormKeyPress(QChar& Key);
    void edtGoodsIFKeyPress(QChar& Key);
    void btnAddGoodsIFClick();
    void lstGoodsListDblClick();
    void edtGoodsCalKeyPress(QChar& Key);
    void btnAddGoodsCalClick();
    void lstGoodsListCalDblClick();
    void edtIFNum1KeyPress(QChar& Key);
    void edtRuleMoneyKeyPress(QChar& Key);
    void btnAddRuleClick();
    void lstRulesDblClick();
    void edtCardSale1KeyPress(QChar& Key);
    void edtRebateKeyPress(QChar& Key);
    void btnAddCardSaleRuleClick();
    void lstCardSaleRuleDblClick();
    // Checks the inputs (errors refuse, warnings ask 生成 / 返回修改), writes "阶梯.txt" beside the
    // executable and confirms naming it; errors and failures are reported in the error box, and nothing is
    // written.
    void btnSaveClick();

    // Editing the lists, as the Delete key, Ctrl+Up, Ctrl+Down, Ctrl+Z and each list's context menu do.
    // Deletes the selected entry of list; afterwards no entry is selected. Nothing without a selection.
    void deleteSelectedEntry(QListWidget* list);
    // Moves the selected line of a rule list by step (-1 up, +1 down), keeping it selected; not past an end.
    void moveSelectedEntry(QListWidget* list, int step);
    // Takes back the newest add, delete, move or replace of any list and shows it; false when none is left.
    bool undoListEdit();
    // 编辑: puts the parts of the selected rule line back into the entry fields; the next 加入规则 replaces
    // that line in place. Esc, or any other change to that list, leaves edit mode.
    void editSelectedEntry(QListWidget* list);
    // Leaves edit mode: 加入规则 adds again.
    void cancelEditing();
    // The rule list whose line 加入规则 replaces now, or nullptr outside edit mode.
    QListWidget* editedList() const;
    // The row of that line, or -1.
    int editedRow() const;

    // 打开阶梯…: asks first when the inputs changed since the last script written, then asks for the file and
    // reads it into both pages. A script the builder didn't write is reported and changes nothing.
    void openScript();
    // Reads the script in force ("阶梯.txt" in the script folder) into both pages, as 打开阶梯… would, and
    // names it in the title. One the window can't open is said in the status line, the window left empty
    // and the file as it is; none there, or inputs changed already, leave the window as it is. Never throws.
    void openScriptInForce();
    // openScriptInForce() right after the window's first paint, which it doesn't delay: what the start does.
    void openScriptInForceAfterFirstPaint() { m_openInForce = true; }
    // 历史阶梯…: shows the history window, made at the first call.
    void showHistory();
    // 打开 of a version: asks first when the inputs changed, then reads the script at path into both pages;
    // generating then puts it back in force. One the builder didn't write is reported and changes nothing.
    void openVersion(const QString& path);
    // 对比 of a version: the staff table with the script at path as the old rules beside the window's.
    void compareVersion(const QString& path);
    // Shows the entry that a problem concerns: its page, with its line selected or its selector focused.
    void showProblemEntry(InputPart part, int index);
    // 改正 of a problem: replaces the line of mend in its list, as an edit that Ctrl+Z takes back; false,
    // changing nothing, when the list no longer holds mend's line there.
    bool applyMend(const ScriptChecks::Mend& mend);

    // The window's inputs to the generator, as the controls hold them now.
    ScriptInputs scriptInputs() const;
    // Whether the inputs differ from those of the last script written (or from the start, before any).
    bool isModified() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Asks 生成 / 不生成 / 取消 when the inputs changed since the last script written.
    void closeEvent(QCloseEvent* event) override;

private:
    void makeHiddenPageControls();
    // The tab order, 员工提成表…, the list editor and the handlers, once every page has its controls.
    void wireHiddenPages();
    void createFileButton();
    // 员工提成表…: shows the staff table, made at the first call with the current rules.
    void presentStaffTable();
    // The list editor, the pages not shown first built first when they aren't yet.
    ListEditor& editor();
    // Asks where to save the rule sheet, starting beside the executable, writes it as a PDF there and
    // confirms where.
    void exportRuleSheet();
    // Before the rule sheet is printed or exported (verb): when the rules aren't in force yet, asks
    // 生成 / 不生成 / 取消; true to go on.
    bool settleBeforeSheet(const QString& verb);
    void connectHandlers();
    QWidget* controlOf(QWidget* w) const;
    // Whether key, about to go to watched, is the shortcut of a file command of this window.
    bool isFileShortcut(QObject* watched, const QKeyEvent* key) const;
    // The Enter and Tab order: the fixed controls, the figure fields, then the rest of the trial page.
    void updateTabOrder();

    // Checks, asks on warnings, writes the script and confirms; reports a failure or the errors in the error
    // box and returns false. Never throws.
    bool generate();
    // Before the changed inputs are given up: asks 生成 / 不生成 / 取消 with question; true to go on.
    bool settleChanges(const QString& question);
    // Puts in into both pages, as a script written from them; the list history starts anew.
    void loadInputs(const ScriptInputs& in);
    // Reads the script at path into both pages and names it in the title; false, with the reason in an
    // error box, when it can't.
    bool openFile(const QString& path);
    // Before the script in force is replaced: the changes against it, the warnings of the checks and the
    // staff table's total difference in one question; true to write. Throws platform::Error only as the
    // code page does.
    bool confirmReplacement(const ScriptInputs& inputs, const QString& path,
                            const QList<ScriptChecks::Problem>& problems);
    // The total 差额 of the staff table's figures, new rules against the script at path, as a line; empty
    // without figures. Never throws.
    QString staffDifference(const ScriptInputs& inputs, const QString& path) const;
    // The title naming the script the window's rules are from.
    void setOpened(const QString& fileName);
    // The status line: text, or hidden for none.
    void showStatus(const QString& text);

    // The trial page follows every change, once per turn of the event loop.
    void scheduleTrial();
    void refreshTrial();
    // The statements on the trial page, while it is shown (showing it catches up).
    void showPreview();

    int m_codePage;
    QString
        m_scriptFolder; // where 阶梯.txt lies: the deployment's ScriptFolder, empty for beside the executable
    int m_historyLimit; // how many replaced scripts 阶梯历史 keeps; 0 for all
    CountRulesPage* m_countPage;
    CardRulesPage* m_cardPage;
    TrialPage* m_trialPage;
    ListEditor* m_editor = nullptr;
    ScriptGenerator m_generator;
    ScriptInputs m_generated;
    QTimer* m_trialTimer = nullptr;
    QList<QWidget*> m_fixedTabOrder;
    QString m_mmoJT;
    QList<QWidget*> m_tabOrder;
    QHash<QWidget*, std::function<void(QChar&)>> m_keyHandlers;
    bool m_shown = false;
    bool m_buildQueued = false;
    bool m_openInForce = false; // openScriptInForce() after the first paint
};
