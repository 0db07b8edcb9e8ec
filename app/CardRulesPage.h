#pragma once

#include "rules/EntryMends.h"
#include "rules/ScriptChecks.h"
#include "rules/ScriptGenerator.h"

#include <QChar>
#include <QString>
#include <QWidget>

class ListEditor;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The controls of the page 售卡阶梯规则, named as the operator's manual and the tests know them.
struct CardRulesControls {
    QGroupBox* grp1 = nullptr;
    QCheckBox* chkModelType = nullptr; // card-sale commission counted apart
    QLabel* Label6 = nullptr;
    QComboBox* cbbCardSymbol1 = nullptr;
    QLineEdit* edtCardSale1 = nullptr;
    QComboBox* cbbCardSymbol2 = nullptr;
    QLineEdit* edtCardSale2 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* edtRebate = nullptr;
    QPushButton* btnAddCardSaleRule = nullptr;
    QLabel* Label7 = nullptr;
    QListWidget* lstCardSaleRule = nullptr; // card-sale rule lines
    QLabel* lblCardRuleProblems = nullptr;  // the problems of the page's entries, as 试算 lists them
    QLabel* lblCardTierKind = nullptr;
    QComboBox* cbbCardTierKind = nullptr; // how the card-sale tiers pay: RuleLines::tierKinds() in order
};

// The page 售卡阶梯规则: the card-sale tiers built from the entry fields, and whether their commission is
// counted apart. A thin view: lines come from EntryMends, the list edits go through the window's ListEditor.
class CardRulesPage : public QWidget, public CardRulesControls {
public:
    // The page, named "ts1", without its controls until buildControls().
    explicit CardRulesPage(QWidget* parent = nullptr);
    // Makes the controls (once; later calls do nothing), shown at once when the page is.
    void buildControls();

    // The editor that takes the page's additions to its list; set before any handler runs.
    void setListEditor(ListEditor* editor) { m_editor = editor; }

    // Handlers of the page's controls. Key handlers act on Enter ("\r") and leave every other key alone.
    void edtCardSale1KeyPress(QChar& Key);
    void edtRebateKeyPress(QChar& Key);
    // Adds the rule line of the fields (replaces the line in edit mode); a refusal is shown in a box, and
    // the focus goes to the field it names, its text selected.
    void btnAddCardSaleRuleClick();

    // 编辑 of line: its bounds and rate into the fields; false, changing nothing, for a line that doesn't
    // read as a card-sale rule.
    bool putInFields(const QString& line);
    // The page's part of the inputs: the card-sale rules and the check box (none, unchecked, before
    // buildControls()).
    void readInto(ScriptInputs& in) const;
    // Shows the page's part of in; the controls must be built.
    void load(const ScriptInputs& in);
    // Empties the entry fields (the operators, bounds and rate); the controls must be built.
    void clearEntryFields();
    // Shows the problems of the page's entries: their lines marked, their messages below the group.
    void showProblems(const QList<ScriptChecks::Problem>& problems);

private:
    QWidget* fieldOf(EntryMends::Field field) const;

    ListEditor* m_editor = nullptr;
    bool m_lastAddRefused = false;
};
