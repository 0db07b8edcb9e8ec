#pragma once

#include "app/ListEditHistory.h"
#include "app/ScriptGenerator.h"

#include <array>
#include <functional>
#include <QChar>
#include <QHash>
#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class TMavoAppInfo;

// The builder window: categories and tier rules on two pages, and the button that writes the script.
// A thin view: rule lines and the script come from RuleLines and ScriptGenerator, the undo history of the
// lists from ListEditHistory.
class TQuandelForm : public QWidget {
    Q_OBJECT
public:
    explicit TQuandelForm(QWidget* parent = nullptr);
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

    // The shared library's settings component; created and freed with the window, unused by the builder.
    TMavoAppInfo* MavoAppInfo1;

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
    // Writes "阶梯.txt" beside the executable and confirms; a failure is reported in the error box.
    void btnSaveClick();

    // Editing the lists, as the Delete key, Ctrl+Up, Ctrl+Down, Ctrl+Z and each list's context menu do.
    // Deletes the selected entry of list; afterwards no entry is selected. Nothing without a selection.
    void deleteSelectedEntry(QListWidget* list);
    // Moves the selected line of a rule list by step (-1 up, +1 down), keeping it selected; not past an end.
    void moveSelectedEntry(QListWidget* list, int step);
    // Takes back the newest add, delete or move of any list and shows it; false when none is left.
    bool undoListEdit();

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
    void connectHandlers();
    QWidget* controlOf(QWidget* w) const;

    // Writes the script and confirms; reports a failure in the error box and returns false. Never throws.
    bool generate();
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

    ScriptGenerator m_generator;
    ScriptInputs m_generated;
    std::array<QListWidget*, 4> m_lists{};
    ListEditHistory m_history;
    QString m_mmoJT;
    QList<QWidget*> m_tabOrder;
    QHash<QWidget*, std::function<void(QChar&)>> m_keyHandlers;
    bool m_shown = false;
};
