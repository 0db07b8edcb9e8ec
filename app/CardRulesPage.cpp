#include "app/CardRulesPage.h"

#include "app/Controls.h"
#include "app/ListEditor.h"
#include "platform/Dialogs.h"
#include "rules/EntryMends.h"
#include "rules/RuleLines.h"
#include "rules/TierBands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace Controls;

CardRulesPage::CardRulesPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ts1"));
}

void CardRulesPage::buildControls()
{
    if (grp1)
        return;
    QWidget* p = this;
    grp1 = named(new QGroupBox(QStringLiteral("业绩规则"), p), "grp1");
    grp1->setGeometry(18, 48, 625, 377);
    chkModelType =
        named(new QCheckBox(QStringLiteral("售卡阶梯单独统计--->变量（阶梯点钟提成）"), p), "chkModelType");
    chkModelType->setGeometry(365, 11, 401, 17);

    QWidget* g = grp1;
    const QStringList& operators = RuleLines::operators();
    Label6 = label(g, "Label6", QStringLiteral("业绩规则"), 16, 56);
    cbbCardSymbol1 = selector(g, "cbbCardSymbol1", operators, -1, 87, 53, 68);
    edtCardSale1 = digitsEdit(g, "edtCardSale1", 166, 53);
    cbbCardSymbol2 = selector(g, "cbbCardSymbol2", operators, -1, 87, 93, 68);
    edtCardSale2 = digitsEdit(g, "edtCardSale2", 166, 93);
    Label5 = label(g, "Label5", RuleLines::rateLabel(), 314, 57);
    edtRebate = edit(g, "edtRebate", 390, 53, 69, 21);
    edtRebate->setToolTip(QStringLiteral("小数"));
    edtRebate->setPlaceholderText(QStringLiteral("填小数"));
    btnAddCardSaleRule = flatButton(g, "btnAddCardSaleRule", QStringLiteral("加入规则"), 488, 53);
    Label7 = label(g, "Label7", QStringLiteral("计算规则"), 14, 136);
    lstCardSaleRule = list(g, "lstCardSaleRule", 87, 136, 372, 209);
    // Below the group, where no control was: the problems are there as they are made.
    lblCardRuleProblems = textLabel(p, "lblCardRuleProblems", 18, 436, 625, 140);
    lblCardTierKind = label(g, "lblCardTierKind", QStringLiteral("计算方式"), 314, 97);
    cbbCardTierKind = choice(g, "cbbCardTierKind", tierKindNames(), 0, 390, 93, 160);
    showChildrenOf(this);
}

void CardRulesPage::edtCardSale1KeyPress(QChar& Key)
{
    if (isEnter(Key))
        focusAndSelect(edtCardSale2);
}

void CardRulesPage::edtRebateKeyPress(QChar& Key)
{
    if (!isEnter(Key))
        return;
    btnAddCardSaleRule->click();
    // A refusal has put the focus where the mend is.
    if (!m_lastAddRefused)
        focusAndSelect(edtCardSale1);
}

void CardRulesPage::btnAddCardSaleRuleClick()
{
    const EntryMends::Outcome added =
        EntryMends::cardLine({cbbCardSymbol1->currentText(), edtCardSale1->text(),
                              cbbCardSymbol2->currentText(), edtCardSale2->text(), edtRebate->text()});
    m_lastAddRefused = !added.entry && !added.refusal.isEmpty();
    if (added.entry) {
        ScriptInputs in;
        readInto(in);
        // A 超额累进 list takes only lines that mark a stretch of turnover.
        const QString refusal = TierBands::entryRefusal(in, InputPart::CardRules, *added.entry);
        if (refusal.isEmpty()) {
            m_editor->addRuleLine(lstCardSaleRule, *added.entry);
            return;
        }
        m_lastAddRefused = true;
        platform::dialogs().messageBox(refusal, caption(), platform::MB_ICONWARNING);
        focusAndSelect(edtCardSale1);
        return;
    }
    if (m_lastAddRefused) {
        platform::dialogs().messageBox(added.refusal, caption(), platform::MB_ICONWARNING);
        if (QWidget* field = fieldOf(added.field))
            focusAndSelect(field);
    }
}

QWidget* CardRulesPage::fieldOf(EntryMends::Field field) const
{
    switch (field) {
    case EntryMends::Field::None:
    case EntryMends::Field::Type:
    case EntryMends::Field::TypeCal:
        break;
    case EntryMends::Field::Symbol1:
        return cbbCardSymbol1;
    case EntryMends::Field::Number1:
        return edtCardSale1;
    case EntryMends::Field::Symbol2:
        return cbbCardSymbol2;
    case EntryMends::Field::Number2:
        return edtCardSale2;
    case EntryMends::Field::Value:
        return edtRebate;
    }
    return nullptr;
}

bool CardRulesPage::putInFields(const QString& line)
{
    const auto parsed = RuleLines::parseCardLine(line);
    if (!parsed || parsed->comparisons.isEmpty())
        return false;
    const QList<RuleLines::Comparison>& c = parsed->comparisons;
    showInSelector(cbbCardSymbol1, c[0].op);
    edtCardSale1->setText(c[0].number);
    showInSelector(cbbCardSymbol2, c.size() > 1 ? c[1].op : QString());
    edtCardSale2->setText(c.size() > 1 ? c[1].number : QString());
    edtRebate->setText(parsed->value);
    return true;
}

void CardRulesPage::readInto(ScriptInputs& in) const
{
    if (!lstCardSaleRule)
        return;
    in.cardRules = entries(lstCardSaleRule);
    in.modelType = chkModelType->isChecked();
    in.cardKind = tierKindAt(cbbCardTierKind);
}

void CardRulesPage::load(const ScriptInputs& in)
{
    setEntries(lstCardSaleRule, in.cardRules);
    chkModelType->setChecked(in.modelType);
    showTierKind(cbbCardTierKind, in.cardKind);
}

void CardRulesPage::clearEntryFields()
{
    for (QComboBox* c : {cbbCardSymbol1, cbbCardSymbol2})
        showInSelector(c, QString());
    for (QLineEdit* e : {edtCardSale1, edtCardSale2, edtRebate})
        e->clear();
}

void CardRulesPage::showProblems(const QList<ScriptChecks::Problem>& problems)
{
    if (!lstCardSaleRule)
        return;
    markProblems(lstCardSaleRule, InputPart::CardRules, problems);
    Controls::showProblems(lblCardRuleProblems, {InputPart::CardRules, InputPart::ModelType}, problems);
}
