#include "app/CountRulesPage.h"

#include "app/Controls.h"
#include "app/ListEditor.h"
#include "platform/Dialogs.h"
#include "rules/EntryMends.h"
#include "rules/RuleLines.h"
#include "rules/TierBands.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace Controls;

CountRulesPage::CountRulesPage(int codePage, QWidget* parent) : QWidget(parent), m_codePage(codePage)
{
    setObjectName(QStringLiteral("TabSheet1"));
    QWidget* p = this;
    const QStringList& types = RuleLines::turnTypeNames();
    const QStringList& operators = RuleLines::operators();
    lbl1 = label(p, "lbl1", QStringLiteral("判断参数"), 24, 19);
    cbbType = selector(p, "cbbType", types, 0, 82, 16, 106);
    lbl3 = label(p, "lbl3", QStringLiteral("小    类"), 22, 54);
    edtGoodsIF = edit(p, "edtGoodsIF", 82, 51, 106, 21);
    btnAddGoodsIF = pushButton(p, "btnAddGoodsIF", QStringLiteral("添加"), 198, 49, 64, 25);
    lstGoodsList = list(p, "lstGoodsList", 24, 86, 238, 250);
    Label2 = label(p, "Label2", QStringLiteral("计算参数"), 376, 19);
    cbbTypeCal = selector(p, "cbbTypeCal", types, 0, 434, 16, 106);
    Label3 = label(p, "Label3", QStringLiteral("小    类"), 374, 54);
    edtGoodsCal = edit(p, "edtGoodsCal", 434, 51, 106, 21);
    btnAddGoodsCal = pushButton(p, "btnAddGoodsCal", QStringLiteral("添加"), 550, 49, 64, 25);
    lstGoodsListCal = list(p, "lstGoodsListCal", 376, 86, 238, 250);
    Label1 = label(p, "Label1", QStringLiteral("判断规则"), 24, 384);
    cbbSymbol1 = selector(p, "cbbSymbol1", operators, -1, 95, 381, 68);
    edtIFNum1 = digitsEdit(p, "edtIFNum1", 174, 381);
    cbbSymbol2 = selector(p, "cbbSymbol2", operators, -1, 95, 421, 68);
    edtIFNum2 = digitsEdit(p, "edtIFNum2", 174, 421);
    lbl2 = label(p, "lbl2", QStringLiteral("增加的金额"), 322, 385);
    edtRuleMoney = digitsEdit(p, "edtRuleMoney", 398, 381);
    btnAddRule = flatButton(p, "btnAddRule", QStringLiteral("加入规则"), 512, 381);
    Label4 = label(p, "Label4", QStringLiteral("计算规则"), 22, 464);
    lstRules = list(p, "lstRules", 95, 464, 410, 105);
    lblTierKind = label(p, "lblTierKind", QStringLiteral("计算方式"), 322, 425);
    cbbTierKind = choice(p, "cbbTierKind", tierKindNames(), 0, 398, 421, 160);
    // Beside the rule list, below the kind of its tiers, where no control was: the problems are there as
    // they are made.
    lblRuleProblems = textLabel(p, "lblRuleProblems", 512, 450, 131, 119);
}

void CountRulesPage::edtGoodsIFKeyPress(QChar& Key)
{
    if (isEnter(Key))
        btnAddGoodsIF->click();
}

void CountRulesPage::btnAddGoodsIFClick()
{
    addCategory(edtGoodsIF, lstGoodsList);
}

void CountRulesPage::edtGoodsCalKeyPress(QChar& Key)
{
    if (isEnter(Key))
        btnAddGoodsCal->click();
}

void CountRulesPage::btnAddGoodsCalClick()
{
    addCategory(edtGoodsCal, lstGoodsListCal);
}

void CountRulesPage::addCategory(QLineEdit* edit, QListWidget* list)
{
    EntryMends::Outcome added;
    try {
        added = EntryMends::category(edit->text(), m_codePage);
    } catch (...) {
        reportError();
        return;
    }
    if (added.entry) {
        edit->clear();
        m_editor->addEntry(list, *added.entry);
        edit->setFocus(Qt::OtherFocusReason);
    } else {
        // The text stays in the edit, selected, to be mended there.
        platform::dialogs().messageBox(added.refusal, caption(), platform::MB_ICONWARNING);
        focusAndSelect(edit);
    }
}

void CountRulesPage::edtIFNum1KeyPress(QChar& Key)
{
    if (isEnter(Key))
        focusAndSelect(edtIFNum2);
}

void CountRulesPage::edtRuleMoneyKeyPress(QChar& Key)
{
    if (!isEnter(Key))
        return;
    btnAddRule->click();
    // A refusal has put the focus where the mend is.
    if (!m_lastAddRefused)
        focusAndSelect(edtIFNum1);
}

void CountRulesPage::btnAddRuleClick()
{
    const EntryMends::Outcome added = EntryMends::countLine(
        {cbbType->currentText(), cbbSymbol1->currentText(), edtIFNum1->text(), cbbSymbol2->currentText(),
         edtIFNum2->text(), cbbTypeCal->currentText(), edtRuleMoney->text()});
    m_lastAddRefused = !added.entry && !added.refusal.isEmpty();
    if (added.entry) {
        ScriptInputs in;
        readInto(in);
        // A 超额累进 list takes only lines that mark a stretch of turns.
        const QString refusal = TierBands::entryRefusal(in, InputPart::Rules, *added.entry);
        if (refusal.isEmpty()) {
            m_editor->addRuleLine(lstRules, *added.entry);
            return;
        }
        m_lastAddRefused = true;
        platform::dialogs().messageBox(refusal, caption(), platform::MB_ICONWARNING);
        focusAndSelect(edtIFNum1);
        return;
    }
    if (m_lastAddRefused) {
        platform::dialogs().messageBox(added.refusal, caption(), platform::MB_ICONWARNING);
        if (QWidget* field = fieldOf(added.field))
            focusAndSelect(field);
    }
}

QWidget* CountRulesPage::fieldOf(EntryMends::Field field) const
{
    switch (field) {
    case EntryMends::Field::None:
        break;
    case EntryMends::Field::Type:
        return cbbType;
    case EntryMends::Field::TypeCal:
        return cbbTypeCal;
    case EntryMends::Field::Symbol1:
        return cbbSymbol1;
    case EntryMends::Field::Number1:
        return edtIFNum1;
    case EntryMends::Field::Symbol2:
        return cbbSymbol2;
    case EntryMends::Field::Number2:
        return edtIFNum2;
    case EntryMends::Field::Value:
        return edtRuleMoney;
    }
    return nullptr;
}

bool CountRulesPage::putInFields(const QString& line)
{
    const auto parsed = RuleLines::parseCountLine(line, cbbType->currentText());
    if (!parsed || parsed->comparisons.isEmpty())
        return false;
    const QList<RuleLines::Comparison>& c = parsed->comparisons;
    showInSelector(cbbSymbol1, c[0].op);
    edtIFNum1->setText(c[0].number);
    showInSelector(cbbSymbol2, c.size() > 1 ? c[1].op : QString());
    edtIFNum2->setText(c.size() > 1 ? c[1].number : QString());
    edtRuleMoney->setText(parsed->value);
    return true;
}

void CountRulesPage::readInto(ScriptInputs& in) const
{
    in.type = cbbType->currentText();
    in.typeCal = cbbTypeCal->currentText();
    in.goodsIF = entries(lstGoodsList);
    in.goodsCal = entries(lstGoodsListCal);
    in.rules = entries(lstRules);
    in.countKind = tierKindAt(cbbTierKind);
}

void CountRulesPage::load(const ScriptInputs& in)
{
    showInSelector(cbbType, in.type);
    showInSelector(cbbTypeCal, in.typeCal);
    setEntries(lstGoodsList, in.goodsIF);
    setEntries(lstGoodsListCal, in.goodsCal);
    setEntries(lstRules, in.rules);
    showTierKind(cbbTierKind, in.countKind);
}

void CountRulesPage::clearEntryFields()
{
    for (QComboBox* c : {cbbSymbol1, cbbSymbol2})
        showInSelector(c, QString());
    for (QLineEdit* e : {edtGoodsIF, edtGoodsCal, edtIFNum1, edtIFNum2, edtRuleMoney})
        e->clear();
}

void CountRulesPage::showProblems(const QList<ScriptChecks::Problem>& problems)
{
    markProblems(lstGoodsList, InputPart::GoodsIF, problems);
    markProblems(lstGoodsListCal, InputPart::GoodsCal, problems);
    markProblems(lstRules, InputPart::Rules, problems);
    Controls::showProblems(
        lblRuleProblems,
        {InputPart::Type, InputPart::TypeCal, InputPart::GoodsIF, InputPart::GoodsCal, InputPart::Rules},
        problems);
}
