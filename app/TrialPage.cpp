#include "app/TrialPage.h"

#include "app/Controls.h"
#include "rules/RuleLines.h"

#include <algorithm>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

using namespace Controls;

namespace {

const QString kNoProblems = QStringLiteral("问题：没有发现问题");

// Where a problem points: its part of the inputs and its row.
constexpr int kPartRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;

} // namespace

TrialPage::TrialPage(int codePage, QWidget* parent) : QWidget(parent), m_trial(codePage)
{
    setObjectName(QStringLiteral("tsTrial"));
}

void TrialPage::buildControls()
{
    if (grpFigures)
        return;
    QWidget* p = this;
    grpFigures = named(new QGroupBox(QStringLiteral("试算数字"), p), "grpFigures");
    grpFigures->setFixedSize(300, 250);
    scbFigures = named(new QScrollArea(grpFigures), "scbFigures");
    scbFigures->setGeometry(8, 22, 284, 220);
    scbFigures->setWidgetResizable(true);
    scbFigures->setFrameShape(QFrame::NoFrame);

    grpResult = named(new QGroupBox(QStringLiteral("试算结果"), p), "grpResult");
    grpResult->setFixedHeight(250);
    grpResult->setMinimumWidth(313);
    lblSumDeduct = textLabel(grpResult, "lblSumDeduct", 12, 26, 289, 18);
    lblDeductNamedClock = textLabel(grpResult, "lblDeductNamedClock", 12, 48, 289, 18);
    lblArithmetic = textLabel(grpResult, "lblArithmetic", 12, 78, 289, 48);
    lblTiers = textLabel(grpResult, "lblTiers", 12, 132, 289, 110);

    lblProblems = textLabel(p, "lblProblems", 18, 272, 625, 16);
    lblProblems->setFixedHeight(16);
    lblProblems->setText(kNoProblems);
    lstProblems = named(new QListWidget(p), "lstProblems");
    lstProblems->setFixedHeight(112);
    lstProblems->setWordWrap(true);
    lstProblems->setTextElideMode(Qt::ElideNone);
    lblPreview =
        named(new QLabel(QStringLiteral("生成的语句（阶梯文件固定的开头和结尾之间）"), p), "lblPreview");
    mmoPreview = named(new QPlainTextEdit(p), "mmoPreview");
    mmoPreview->setReadOnly(true);
    mmoPreview->setLineWrapMode(QPlainTextEdit::NoWrap);

    // One column, at the places the page had when it was laid out by hand: the figures and the result side
    // by side, the room for more, the problems, the statements taking what height is left.
    auto* column = new QVBoxLayout(p);
    column->setContentsMargins(18, 10, 18, 9);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(grpFigures);
    top->addWidget(grpResult, 1);
    column->addLayout(top);
    // Under the result, the two kinds of tier on the same figures.
    lblKinds = textLabel(p, "lblKinds", 0, 0, 625, 16);
    lblKinds->hide();
    column->addSpacing(4);
    column->addWidget(lblKinds);
    m_extraArea = new QVBoxLayout;
    m_extraArea->setSpacing(6);
    column->addLayout(m_extraArea);
    column->addSpacing(12);
    column->addWidget(lblProblems);
    column->addSpacing(2);
    column->addWidget(lstProblems);
    column->addSpacing(10);
    column->addWidget(lblPreview);
    column->addSpacing(2);
    column->addWidget(mmoPreview, 1);

    connect(lstProblems, &QListWidget::itemClicked, this, &TrialPage::showProblemOf);
    lstProblems->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstProblems, &QWidget::customContextMenuRequested, this, &TrialPage::showProblemMenu);
    showChildrenOf(this);
}

QString TrialPage::sumDeductCaption()
{
    return QStringLiteral("阶梯提成（这名员工按这些规则得的提成）：");
}

QString TrialPage::deductNamedClockCaption()
{
    return QStringLiteral("阶梯点钟提成（单独统计时的售卡提成）：");
}

void TrialPage::refresh(const ScriptInputs& in, const ScriptGenerator& generator)
{
    const QStringList fields = TrialCalculation::fields(in);
    if (fields != m_figureFields)
        rebuildFigureFields(fields);
    m_result = m_trial.calculate(in, generator);
    const TrialCalculation::Result& r = m_result;

    showProblems(r.problems);
    const QString none = QStringLiteral("—");
    lblSumDeduct->setText(sumDeductCaption() + (r.calculated ? r.sumDeduct.toString() : none));
    lblDeductNamedClock->setText(deductNamedClockCaption() +
                                 (r.calculated ? r.deductNamedClock.toString() : none));
    QStringList tiers;
    for (const TrialCalculation::Tier& t : r.tiers)
        tiers << t.text;
    lblArithmetic->setText(r.calculated ? QStringLiteral("算式：") + r.arithmetic : r.failure);
    lblTiers->setText(tiers.join(u'\n'));
    const bool kinds = r.calculated && !r.kinds.isEmpty();
    lblKinds->setText(kinds ? r.kinds : QString());
    // As high as its lines wrap to, in the width of the page's column; an empty label answers -1.
    if (kinds)
        lblKinds->setFixedHeight(lblKinds->heightForWidth(std::max(lblKinds->width(), lblProblems->width())));
    lblKinds->setVisible(kinds);
}

void TrialPage::showPreview()
{
    if (m_result.statements == m_previewText)
        return;
    m_previewText = m_result.statements;
    mmoPreview->setPlainText(m_previewText);
}

QLineEdit* TrialPage::figureEdit(const QString& field) const
{
    const qsizetype i = m_figureFields.indexOf(field);
    return i < 0 ? nullptr : m_figureEdits.value(i);
}

void TrialPage::rebuildFigureFields(const QStringList& fields)
{
    QString focused;
    for (qsizetype i = 0; i < m_figureEdits.size(); ++i)
        if (m_figureEdits[i]->hasFocus())
            focused = m_figureFields[i];

    auto* holder = new QWidget;
    auto* form = new QFormLayout(holder);
    form->setContentsMargins(4, 4, 4, 4);
    QList<QLineEdit*> edits;
    for (const QString& field : fields) {
        auto* name = new QLabel(field, holder);
        name->setTextFormat(Qt::PlainText);
        auto* e = new QLineEdit(m_trial.figure(field), holder);
        e->setObjectName(QStringLiteral("edtFigure"));
        e->setPlaceholderText(QStringLiteral("0"));
        e->setFixedWidth(96);
        e->setToolTip(field == RuleLines::cardSaleField() ? QStringLiteral("本月售卡业绩")
                                                          : QStringLiteral("本月的钟数"));
        connect(e, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            m_trial.setFigure(field, text);
            emit figureChanged();
        });
        form->addRow(name, e);
        edits.append(e);
    }
    m_figureEdits = edits;
    m_figureFields = fields;
    scbFigures->setWidget(holder); // deletes the earlier fields
    emit figureFieldsChanged();
    if (QLineEdit* e = figureEdit(focused))
        e->setFocus(Qt::OtherFocusReason);
}

void TrialPage::showProblems(const QList<ScriptChecks::Problem>& problems)
{
    QStringList keys;
    int errors = 0;
    for (const ScriptChecks::Problem& p : problems) {
        keys << QStringLiteral("%1 %2 %3").arg(int(p.part)).arg(p.index).arg(p.message);
        errors += p.severity == ScriptChecks::Severity::Error;
    }
    m_shownProblems = problems; // a mend may change while its message doesn't
    if (keys == m_problemKeys)
        return;
    m_problemKeys = keys;
    lstProblems->clear();
    for (const ScriptChecks::Problem& p : problems) {
        const bool error = p.severity == ScriptChecks::Severity::Error;
        auto* item = new QListWidgetItem(
            style()->standardIcon(error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning),
            ScriptChecks::shownText(p));
        item->setData(kPartRole, int(p.part));
        item->setData(kIndexRole, p.index);
        item->setToolTip(p.message);
        lstProblems->addItem(item);
    }
    if (problems.isEmpty())
        lblProblems->setText(kNoProblems);
    else
        lblProblems->setText(QStringLiteral("问题：%1 个错误，%2 个警告（点一下，转到有问题的地方）")
                                 .arg(errors)
                                 .arg(problems.size() - errors));
}

void TrialPage::showCurrentProblem()
{
    showProblemOf(lstProblems->currentItem());
}

void TrialPage::showProblemOf(const QListWidgetItem* item)
{
    if (item)
        emit problemChosen(InputPart(item->data(kPartRole).toInt()), item->data(kIndexRole).toInt());
}

// 改正, where one edit mends the problem under the pointer.
void TrialPage::showProblemMenu(const QPoint& pos)
{
    const QListWidgetItem* item = lstProblems->itemAt(pos);
    const int row = item ? lstProblems->row(item) : -1;
    const ScriptChecks::Mend mend =
        row >= 0 && row < m_shownProblems.size() ? m_shownProblems[row].mend : ScriptChecks::Mend{};
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("problemMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(font());
    QAction* mendIt = menu->addAction(QStringLiteral("改正"), this, [this, mend] {
        if (mend.isValid())
            emit mendChosen(mend);
    });
    mendIt->setEnabled(mend.isValid());
    if (mend.isValid())
        mendIt->setToolTip(QStringLiteral("改为 ") + mend.after);
    menu->popup(lstProblems->viewport()->mapToGlobal(pos));
}
