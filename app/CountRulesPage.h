#pragma once

#include "rules/EntryMends.h"
#include "rules/ScriptChecks.h"
#include "rules/ScriptGenerator.h"

#include <QChar>
#include <QString>
#include <QWidget>

class ListEditor;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The controls of the page 钟数阶梯规则, named as the operator's manual and the tests know them.
struct CountRulesControls {
    QLabel* lbl1 = nullptr;
    QComboBox* cbbType = nullptr; // judging type
    QLabel* lbl3 = nullptr;
    QLineEdit* edtGoodsIF = nullptr;
    QPushButton* btnAddGoodsIF = nullptr;
    QListWidget* lstGoodsList = nullptr; // judging categories
    QLabel* Label2 = nullptr;
    QComboBox* cbbTypeCal = nullptr; // calculation type
    QLabel* Label3 = nullptr;
    QLineEdit* edtGoodsCal = nullptr;
    QPushButton* btnAddGoodsCal = nullptr;
    QListWidget* lstGoodsListCal = nullptr; // calculation categories
    QLabel* Label1 = nullptr;
    QComboBox* cbbSymbol1 = nullptr;
    QLineEdit* edtIFNum1 = nullptr;
    QComboBox* cbbSymbol2 = nullptr;
    QLineEdit* edtIFNum2 = nullptr;
    QLabel* lbl2 = nullptr;
    QLineEdit* edtRuleMoney = nullptr;
    QPushButton* btnAddRule = nullptr;
    QLabel* Label4 = nullptr;
    QListWidget* lstRules = nullptr;   // count rule lines
    QLabel* lblRuleProblems = nullptr; // the problems of the page's entries, as 试算 lists them
    QLabel* lblTierKind = nullptr;
    QComboBox* cbbTierKind = nullptr; // how the count tiers pay: RuleLines::tierKinds() in order
};

// The page 钟数阶梯规则: the turn type and categories of each side, and the count tiers built from the entry
// fields. A thin view: lines come from EntryMends, the list edits go through the window's ListEditor.
class CountRulesPage : public QWidget, public CountRulesControls {
public:
    // The page, named "TabSheet1"; categories are checked against code page codePage.
    explicit CountRulesPage(int codePage, QWidget* parent = nullptr);

    // The editor that takes the page's additions to its lists; set before any handler runs.
    void setListEditor(ListEditor* editor) { m_editor = editor; }

    // Handlers of the page's controls. Key handlers act on Enter ("\r") and leave every other key alone.
    void edtGoodsIFKeyPress(QChar& Key);
    void btnAddGoodsIFClick();
    void edtGoodsCalKeyPress(QChar& Key);
    void btnAddGoodsCalClick();
    void edtIFNum1KeyPress(QChar& Key);
    void edtRuleMoneyKeyPress(QChar& Key);
    // Adds the rule line of the fields (replaces the line in edit mode); a refusal is shown in a box, and
    // the focus goes to the field it names, its text selected.
    void btnAddRuleClick();

    // 编辑 of line: its bounds and amount into the fields; false, changing nothing, for a line that doesn't
    // read as a count rule.
    bool putInFields(const QString& line);
    // The page's part of the inputs: both types, both category lists and the count rules.
    void readInto(ScriptInputs& in) const;
    // Shows the page's part of in.
    void load(const ScriptInputs& in);
    // Empties the entry fields (the operators and bounds, the amount, the category edits).
    void clearEntryFields();
    // Shows the problems of the page's entries: their lines marked, their messages beside the rule list.
    void showProblems(const QList<ScriptChecks::Problem>& problems);

private:
    // Adds the category in edit to list, mended; a refusal is shown and the text stays in edit.
    void addCategory(QLineEdit* edit, QListWidget* list);

    QWidget* fieldOf(EntryMends::Field field) const;

    int m_codePage;
    ListEditor* m_editor = nullptr;
    bool m_lastAddRefused = false;
};
