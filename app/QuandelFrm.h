#pragma once

#include "app/ListEditHistory.h"
#include "rules/RuleSheet.h"
#include "rules/ScriptGenerator.h"
#include "rules/TrialCalculation.h"

#include <array>
#include <functional>
#include <optional>
#include <QChar>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QKeySequence;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTimer;
class StaffTableView;
class TMavoAppInfo;
namespace platform {
struct DeploymentSettings;
}

// The builder window: categories and tier rules on two pages, a trial calculation on the third, and the
// button that writes the script. A thin view: rule lines come from RuleLines and EntryMends, the script
// from ScriptGenerator and ScriptFile, the checks from ScriptChecks, the trial from TrialCalculation,
// reading a script back from ScriptInputsReader, the undo history of the lists from ListEditHistory.
class TQuandelForm : public QWidget {
    Q_OBJECT
public:
    // The window under the process's deployment settings (DeploymentSettings::process(), which throws
    // platform::Error for a malformed quandel.conf).
    explicit TQuandelForm(QWidget* parent = nullptr);
    // The window under settings: their code page for the checks, the script written and the script opened,
    // and all of them in MavoAppInfo1.
    explicit TQuandelForm(const platform::DeploymentSettings& settings, QWidget* parent = nullptr);
    ~TQuandelForm() override;

    // Controls, named as the operator's manual and the tests know them.
    QTabWidget* pgcMian;
    QWidget* TabSheet1;
    QWidget* ts1;
    QPushButton* btnSave;

    QLabel* lbl1;
    QComboBox* cbbType;
    QLabel* lbl3;
    QLineEdit* edtGoodsIF;
    QPushButton* btnAddGoodsIF;
    QListWidget* lstGoodsList;
    QLabel* Label2;
    QComboBox* cbbTypeCal;
    QLabel* Label3;
    QLineEdit* edtGoodsCal;
    QPushButton* btnAddGoodsCal;
    QListWidget* lstGoodsListCal;
    QLabel* Label1;
    QComboBox* cbbSymbol1;
    QLineEdit* edtIFNum1;
    QComboBox* cbbSymbol2;
    QLineEdit* edtIFNum2;
    QLabel* lbl2;
    QLineEdit* edtRuleMoney;
    QPushButton* btnAddRule;
    QLabel* Label4;
    QListWidget* lstRules;

    QGroupBox* grp1;
    QCheckBox* chkModelType;
    QLabel* Label6;
    QComboBox* cbbCardSymbol1;
    QLineEdit* edtCardSale1;
    QComboBox* cbbCardSymbol2;
    QLineEdit* edtCardSale2;
    QLabel* Label5;
    QLineEdit* edtRebate;
    QPushButton* btnAddCardSaleRule;
    QLabel* Label7;
    QListWidget* lstCardSaleRule;

    // The file commands: a push button in the tab row, left of btnSave, with a drop-down menu.
    QPushButton* btnFile;
    QMenu* mnuFile;
    QAction* actOpen;      // 打开阶梯… (Ctrl+O)
    QAction* actPrint;     // 打印规则说明… (Ctrl+P)
    QAction* actExportPdf; // 导出PDF… (Ctrl+E)

    // The third page, 试算: figure fields, the result, the problems of the inputs and the statements.
    QWidget* tsTrial;
    QGroupBox* grpFigures;
    QScrollArea* scbFigures;
    QGroupBox* grpResult;
    QLabel* lblSumDeduct;
    QLabel* lblDeductNamedClock;
    QLabel* lblTiers;
    QLabel* lblArithmetic;
    QLabel* lblProblems;
    QListWidget* lstProblems;
    QLabel* lblPreview;
    QPlainTextEdit* mmoPreview;
    QPushButton* btnStaffTable; // 员工提成表…: shows staffTable
    StaffTableView* staffTable; // every member's commission under these rules, a window of its own

    // The shared library's settings component; created and freed with the window, unused by the builder.
    TMavoAppInfo* MavoAppInfo1;

    // Adds a command to the file menu, with a shortcut that works wherever the focus is in the window;
    // returns its action. run must not throw.
    QAction* addFileCommand(const QString& text, const QKeySequence& key, std::function<void()> run);
    // The rule sheet of the current inputs, dated today; it says so when they aren't generated yet.
    RuleSheet ruleSheet() const;
    // The trial page's figure field for the host's field name ("足疗|次数"), or nullptr.
    QLineEdit* figureEdit(const QString& field) const;
    // The trial calculation as the page shows it.
    const TrialCalculation::Result& trialResult() const { return m_trialResult; }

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
    // Shows the entry that a problem concerns: its page, with its line selected or its selector focused.
    void showProblemEntry(InputPart part, int index);

    // The window's inputs to the generator, as the controls hold them now.
    ScriptInputs scriptInputs() const;
    // Whether the inputs differ from those of the last script written (or from the start, before any).
    bool isModified() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Asks 生成 / 不生成 / 取消 when the inputs changed since the last script written.
    void closeEvent(QCloseEvent* event) override;

private:
    void createFirstPage();
    void createSecondPage();
    void createTrialPage();
    void createFileButton();
    // Asks where to save the rule sheet, starting beside the executable, and writes it as a PDF there.
    void exportRuleSheet();
    void connectHandlers();
    QWidget* controlOf(QWidget* w) const;
    // The Enter and Tab order: the fixed controls, the figure fields, then the rest of the trial page.
    void updateTabOrder();

    // Checks, asks on warnings, writes the script and confirms; reports a failure or the errors in the error
    // box and returns false. Never throws.
    bool generate();
    // Before the changed inputs are given up: asks 生成 / 不生成 / 取消 with question; true to go on.
    bool settleChanges(const QString& question);
    // Puts in into both pages, as a script written from them; the list history starts anew.
    void loadInputs(const ScriptInputs& in);
    // Adds the rule line of the fields, or replaces the line in edit mode; reports a refusal.
    void addRuleLine(QListWidget* list, const QString& line);
    // Adds the category in edit to list, mended; reports a refusal and leaves the text in edit.
    void addCategory(QLineEdit* edit, QListWidget* list);
    void markEditedLine(bool on);

    // The trial page follows every change, once per turn of the event loop.
    void scheduleTrial();
    void refreshTrial();
    void rebuildFigureFields(const QStringList& fields);
    void showProblems(const QList<ScriptChecks::Problem>& problems);
    void showProblemOf(const QListWidgetItem* item);
    void showPreview();
    // The place of list among the four lists, or -1.
    int listIndex(const QListWidget* list) const;
    bool isRuleList(const QListWidget* list) const;
    bool handleListKey(QListWidget* list, const QKeyEvent* key);
    bool handleUndoKey();
    void showListMenu(QListWidget* list, const QPoint& pos);
    // Adds text at the end of list as an edit that can be taken back.
    void addEntry(QListWidget* list, const QString& text);
    void applyAndRecord(const ListEdit& edit);
    // Applies edit to its list; false, changing nothing, when the list no longer fits it.
    bool apply(const ListEdit& edit);
    void forgetTypingBeforeListEdit();

    struct Editing {
        int list;
        int row;
    };

    int m_codePage;
    ScriptGenerator m_generator;
    ScriptInputs m_generated;
    std::optional<Editing> m_editing;
    TrialCalculation m_trial;
    TrialCalculation::Result m_trialResult;
    QTimer* m_trialTimer = nullptr;
    QStringList m_figureFields;
    QList<QLineEdit*> m_figureEdits;
    QList<QWidget*> m_fixedTabOrder;
    QStringList m_problemKeys;
    QString m_previewText;
    std::array<QListWidget*, 4> m_lists{};
    ListEditHistory m_history;
    QString m_mmoJT;
    QList<QWidget*> m_tabOrder;
    QHash<QWidget*, std::function<void(QChar&)>> m_keyHandlers;
    bool m_shown = false;
};
