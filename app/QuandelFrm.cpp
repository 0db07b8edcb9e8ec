#include "app/QuandelFrm.h"

#include "rules/EntryMends.h"
#include "rules/RuleLines.h"
#include "app/RuleSheetPrinter.h"
#include "app/StaffTableView.h"
#include "rules/ScriptChecks.h"
#include "rules/ScriptFile.h"
#include "rules/ScriptInputsReader.h"
#include "platform/Application.h"
#include "platform/DeploymentSettings.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "settings/MavoAppInfoUnt.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kPromptCaption = platform::promptCaption();
const QString kNoProblems = QStringLiteral("问题：没有发现问题");
// Where a problem on the trial page points: its part of the inputs and its row.
constexpr int kPartRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;
const QStringList& kTurnTypes = RuleLines::turnTypeNames();
const QStringList& kOperators = RuleLines::operators();

// Runs a command of the window; what it throws is reported in the error box here, for nothing may leave
// a Qt handler.
template <typename Run> void reportingErrors(Run run) noexcept
{
    try {
        run();
    } catch (...) {
        platform::reportException(std::current_exception());
    }
}

template <typename W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* l = named(new QLabel(text, parent), name);
    l->adjustSize();
    l->move(left, top);
    return l;
}

// A drop-down that also takes typed text; typed text is never added to its items.
QComboBox* selector(QWidget* parent, const char* name, const QStringList& items, int startIndex, int left,
                    int top, int width)
{
    auto* c = named(new QComboBox(parent), name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    c->setCurrentIndex(startIndex);
    if (startIndex < 0)
        c->clearEditText();
    c->setGeometry(left, top, width, c->sizeHint().height());
    return c;
}

QLineEdit* edit(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* e = named(new QLineEdit(parent), name);
    e->setGeometry(left, top, width, height);
    return e;
}

// An edit that refuses anything but the digits 0 to 9.
QLineEdit* digitsEdit(QWidget* parent, const char* name, int left, int top)
{
    auto* e = edit(parent, name, left, top, 69, 21);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

// A push button: takes the focus, and Enter or the space bar presses it.
QPushButton* pushButton(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                        int height)
{
    auto* b = named(new QPushButton(text, parent), name);
    b->setAutoDefault(true);
    b->setGeometry(left, top, width, height);
    return b;
}

// A flat button that shows its frame while the pointer is over it or it has the focus, so that it reads
// as a button and not as a label.
class FlatButton : public QPushButton {
public:
    FlatButton(const QString& text, QWidget* parent) : QPushButton(text, parent) { setFlat(true); }

protected:
    bool event(QEvent* e) override
    {
        const bool handled = QPushButton::event(e);
        switch (e->type()) {
        case QEvent::Enter:
            m_hovered = true;
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            m_hovered = false;
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            break;
        default:
            return handled;
        }
        setFlat(!(m_hovered || hasFocus()));
        return handled;
    }

private:
    bool m_hovered = false;
};

// A flat button: never takes the focus.
QPushButton* flatButton(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* b = named(new FlatButton(text, parent), name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(left, top, 102, 41);
    return b;
}

// A list that runs its double-click handler after the list itself has handled the double click.
class ListBox : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void()> onDblClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QListWidget::mouseDoubleClickEvent(event);
        if (onDblClick)
            onDblClick();
    }
};

QListWidget* list(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* l = named(new ListBox(parent), name);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSortingEnabled(false);
    l->setGeometry(left, top, width, height);
    return l;
}

// The row of the selected entry, or -1.
int selectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

void clearSelection(QListWidget* list)
{
    list->clearSelection();
    list->setCurrentRow(-1, QItemSelectionModel::Clear);
}

// The text field of a control: an edit, or the edit of an editable drop-down.
QLineEdit* textFieldOf(QWidget* w)
{
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(w);
}

QStringList entries(const QListWidget* list)
{
    QStringList texts;
    texts.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

void focusAndSelect(QLineEdit* e)
{
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
}

bool isEnter(QChar key)
{
    return key == u'\r';
}

// A label whose text the window sets as it goes: plain text (rule lines hold "<"), wrapped in its width.
QLabel* textLabel(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* l = named(new QLabel(parent), name);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setGeometry(left, top, width, height);
    return l;
}

// Shows text in an editable drop-down, picking its item when it has one.
void showInSelector(QComboBox* c, const QString& text)
{
    const int i = c->findText(text, Qt::MatchExactly);
    c->setCurrentIndex(i);
    c->setEditText(text);
}

void setEntries(QListWidget* list, const QStringList& texts)
{
    list->clear();
    list->addItems(texts);
}

} // namespace

TQuandelForm::TQuandelForm(QWidget* parent) : TQuandelForm(platform::DeploymentSettings::process(), parent) {}

TQuandelForm::TQuandelForm(const platform::DeploymentSettings& settings, QWidget* parent)
    : QWidget(parent), m_codePage(settings.codePage), m_trial(settings.codePage)
{
    setObjectName(QStringLiteral("QuandelForm"));
    setWindowTitle(QStringLiteral("阶梯生成器"));
    QFont font;
    font.setFamilies(
        {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(13);
    setFont(font);
    resize(665, 645);

    pgcMian = named(new QTabWidget(this), "pgcMian");
    pgcMian->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { width: 120px; height: 55px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgcMian);

    TabSheet1 = named(new QWidget, "TabSheet1");
    ts1 = named(new QWidget, "ts1");
    pgcMian->addTab(TabSheet1, QStringLiteral("钟数阶梯规则"));
    pgcMian->addTab(ts1, QStringLiteral("售卡阶梯规则"));
    tsTrial = named(new QWidget, "tsTrial");
    pgcMian->addTab(tsTrial, QStringLiteral("试算"));
    createFirstPage();
    createSecondPage();
    createTrialPage();

    // Above the page control, at the right end of the tab row: visible on every page.
    btnSave = pushButton(this, "btnSave", QStringLiteral("生成阶梯"), 534, 7, 113, 43);
    btnSave->raise();
    createFileButton();

    m_fixedTabOrder = {pgcMian,         cbbType,      edtGoodsIF,     btnAddGoodsIF,   lstGoodsList,
                       cbbTypeCal,      edtGoodsCal,  btnAddGoodsCal, lstGoodsListCal, cbbSymbol1,
                       edtIFNum1,       cbbSymbol2,   edtIFNum2,      edtRuleMoney,    lstRules,
                       cbbCardSymbol1,  edtCardSale1, cbbCardSymbol2, edtCardSale2,    edtRebate,
                       lstCardSaleRule, chkModelType};
    updateTabOrder();

    MavoAppInfo1 = new TMavoAppInfo(settings, this);

    m_lists = {lstGoodsList, lstGoodsListCal, lstRules, lstCardSaleRule};
    m_generated = scriptInputs();
    m_trialTimer = new QTimer(this);
    m_trialTimer->setSingleShot(true);
    m_trialTimer->setInterval(0);
    connectHandlers();
    // The window sees Enter before the focused control does.
    qApp->installEventFilter(this);
    refreshTrial();
}

TQuandelForm::~TQuandelForm()
{
    qApp->removeEventFilter(this);
    // The controls are freed after this part of the window is gone, and the lists report their entries
    // going: none of that may reach a handler here.
    for (const QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void TQuandelForm::createFirstPage()
{
    QWidget* p = TabSheet1;
    lbl1 = label(p, "lbl1", QStringLiteral("判断参数"), 24, 19);
    cbbType = selector(p, "cbbType", kTurnTypes, 0, 82, 16, 106);
    lbl3 = label(p, "lbl3", QStringLiteral("小    类"), 22, 54);
    edtGoodsIF = edit(p, "edtGoodsIF", 82, 51, 106, 21);
    btnAddGoodsIF = pushButton(p, "btnAddGoodsIF", QStringLiteral("添加"), 198, 49, 64, 25);
    lstGoodsList = list(p, "lstGoodsList", 24, 86, 238, 250);
    Label2 = label(p, "Label2", QStringLiteral("计算参数"), 376, 19);
    cbbTypeCal = selector(p, "cbbTypeCal", kTurnTypes, 0, 434, 16, 106);
    Label3 = label(p, "Label3", QStringLiteral("小    类"), 374, 54);
    edtGoodsCal = edit(p, "edtGoodsCal", 434, 51, 106, 21);
    btnAddGoodsCal = pushButton(p, "btnAddGoodsCal", QStringLiteral("添加"), 550, 49, 64, 25);
    lstGoodsListCal = list(p, "lstGoodsListCal", 376, 86, 238, 250);
    Label1 = label(p, "Label1", QStringLiteral("判断规则"), 24, 384);
    cbbSymbol1 = selector(p, "cbbSymbol1", kOperators, -1, 95, 381, 68);
    edtIFNum1 = digitsEdit(p, "edtIFNum1", 174, 381);
    cbbSymbol2 = selector(p, "cbbSymbol2", kOperators, -1, 95, 421, 68);
    edtIFNum2 = digitsEdit(p, "edtIFNum2", 174, 421);
    lbl2 = label(p, "lbl2", QStringLiteral("增加的金额"), 322, 385);
    edtRuleMoney = digitsEdit(p, "edtRuleMoney", 398, 381);
    btnAddRule = flatButton(p, "btnAddRule", QStringLiteral("加入规则"), 512, 381);
    Label4 = label(p, "Label4", QStringLiteral("计算规则"), 22, 464);
    lstRules = list(p, "lstRules", 95, 464, 410, 105);
}

void TQuandelForm::createSecondPage()
{
    QWidget* p = ts1;
    grp1 = named(new QGroupBox(QStringLiteral("业绩规则"), p), "grp1");
    grp1->setGeometry(18, 48, 625, 377);
    chkModelType =
        named(new QCheckBox(QStringLiteral("售卡阶梯单独统计--->变量（阶梯点钟提成）"), p), "chkModelType");
    chkModelType->setGeometry(365, 11, 401, 17);

    QWidget* g = grp1;
    Label6 = label(g, "Label6", QStringLiteral("业绩规则"), 16, 56);
    cbbCardSymbol1 = selector(g, "cbbCardSymbol1", kOperators, -1, 87, 53, 68);
    edtCardSale1 = digitsEdit(g, "edtCardSale1", 166, 53);
    cbbCardSymbol2 = selector(g, "cbbCardSymbol2", kOperators, -1, 87, 93, 68);
    edtCardSale2 = digitsEdit(g, "edtCardSale2", 166, 93);
    Label5 = label(g, "Label5", RuleLines::rateLabel(), 314, 57);
    edtRebate = edit(g, "edtRebate", 390, 53, 69, 21);
    edtRebate->setToolTip(QStringLiteral("小数"));
    edtRebate->setPlaceholderText(QStringLiteral("填小数"));
    btnAddCardSaleRule = flatButton(g, "btnAddCardSaleRule", QStringLiteral("加入规则"), 488, 53);
    Label7 = label(g, "Label7", QStringLiteral("计算规则"), 14, 136);
    lstCardSaleRule = list(g, "lstCardSaleRule", 87, 136, 372, 209);
}

void TQuandelForm::createTrialPage()
{
    QWidget* p = tsTrial;
    grpFigures = named(new QGroupBox(QStringLiteral("试算数字"), p), "grpFigures");
    grpFigures->setGeometry(18, 10, 300, 250);
    scbFigures = named(new QScrollArea(grpFigures), "scbFigures");
    scbFigures->setGeometry(8, 22, 284, 220);
    scbFigures->setWidgetResizable(true);
    scbFigures->setFrameShape(QFrame::NoFrame);

    grpResult = named(new QGroupBox(QStringLiteral("试算结果"), p), "grpResult");
    grpResult->setGeometry(330, 10, 313, 250);
    lblSumDeduct = textLabel(grpResult, "lblSumDeduct", 12, 26, 289, 18);
    lblDeductNamedClock = textLabel(grpResult, "lblDeductNamedClock", 12, 48, 289, 18);
    lblArithmetic = textLabel(grpResult, "lblArithmetic", 12, 78, 289, 48);
    lblTiers = textLabel(grpResult, "lblTiers", 12, 132, 289, 110);

    lblProblems = textLabel(p, "lblProblems", 18, 272, 625, 16);
    lblProblems->setText(kNoProblems);
    lstProblems = named(new QListWidget(p), "lstProblems");
    lstProblems->setGeometry(18, 290, 625, 112);
    lstProblems->setWordWrap(true);
    lstProblems->setTextElideMode(Qt::ElideNone);
    lblPreview =
        label(p, "lblPreview", QStringLiteral("生成的语句（阶梯文件固定的开头和结尾之间）"), 18, 412);
    mmoPreview = named(new QPlainTextEdit(p), "mmoPreview");
    mmoPreview->setGeometry(18, 430, 625, 146);
    mmoPreview->setReadOnly(true);
    mmoPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Every staff member's commission under these rules, in a window of its own: the page has no room.
    staffTable = new StaffTableView(m_codePage, ScriptFile::path(), this);
    staffTable->setWindowFlag(Qt::Window);
    btnStaffTable = pushButton(p, "btnStaffTable", QStringLiteral("员工提成表…"), 523, 406, 120, 22);
    connect(btnStaffTable, &QPushButton::clicked, staffTable, &StaffTableView::present);
}

void TQuandelForm::createFileButton()
{
    // In the tab row between the last tab and btnSave, where no control lies: the window has no menu bar.
    btnFile = pushButton(this, "btnFile", QStringLiteral("文件"), 452, 13, 72, 31);
    btnFile->setAutoDefault(false);
    btnFile->setFocusPolicy(Qt::NoFocus);
    mnuFile = named(new QMenu(btnFile), "mnuFile");
    mnuFile->setFont(font());
    btnFile->setMenu(mnuFile);
    btnFile->raise();
    actOpen = addFileCommand(QStringLiteral("打开阶梯…"), QKeySequence(Qt::CTRL | Qt::Key_O),
                             [this] { openScript(); });
    actPrint = addFileCommand(QStringLiteral("打印规则说明…"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
        reportingErrors([this] { RuleSheetPrinter::print(ruleSheet(), this); });
    });
    actExportPdf = addFileCommand(QStringLiteral("导出PDF…"), QKeySequence(Qt::CTRL | Qt::Key_E),
                                  [this] { exportRuleSheet(); });
}

RuleSheet TQuandelForm::ruleSheet() const
{
    RuleSheet sheet = RuleSheet::of(scriptInputs(), QDate::currentDate(), m_codePage);
    sheet.notWritten = isModified();
    return sheet;
}

void TQuandelForm::exportRuleSheet()
{
    QString path = platform::dialogs().saveFileName(
        QStringLiteral("导出PDF"), RuleSheetPrinter::defaultPdfPath(), QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    reportingErrors([&] { RuleSheetPrinter::exportPdf(ruleSheet(), path); });
}

QAction* TQuandelForm::addFileCommand(const QString& text, const QKeySequence& key, std::function<void()> run)
{
    auto* action = new QAction(text, this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    mnuFile->addAction(action);
    addAction(action); // the shortcut works wherever the focus is in the window
    return action;
}

void TQuandelForm::updateTabOrder()
{
    m_tabOrder = m_fixedTabOrder;
    for (QLineEdit* e : m_figureEdits)
        m_tabOrder.append(e);
    m_tabOrder << lstProblems << mmoPreview << btnSave;
    for (qsizetype i = 1; i < m_tabOrder.size(); ++i)
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);
}

QLineEdit* TQuandelForm::figureEdit(const QString& field) const
{
    const qsizetype i = m_figureFields.indexOf(field);
    return i < 0 ? nullptr : m_figureEdits.value(i);
}

void TQuandelForm::connectHandlers()
{
    connect(btnAddGoodsIF, &QPushButton::clicked, this, &TQuandelForm::btnAddGoodsIFClick);
    connect(btnAddGoodsCal, &QPushButton::clicked, this, &TQuandelForm::btnAddGoodsCalClick);
    connect(btnAddRule, &QPushButton::clicked, this, &TQuandelForm::btnAddRuleClick);
    connect(btnAddCardSaleRule, &QPushButton::clicked, this, &TQuandelForm::btnAddCardSaleRuleClick);
    connect(btnSave, &QPushButton::clicked, this, &TQuandelForm::btnSaveClick);

    m_keyHandlers = {
        {edtGoodsIF, [this](QChar& k) { edtGoodsIFKeyPress(k); }},
        {edtGoodsCal, [this](QChar& k) { edtGoodsCalKeyPress(k); }},
        {edtIFNum1, [this](QChar& k) { edtIFNum1KeyPress(k); }},
        {edtRuleMoney, [this](QChar& k) { edtRuleMoneyKeyPress(k); }},
        {edtCardSale1, [this](QChar& k) { edtCardSale1KeyPress(k); }},
        {edtRebate, [this](QChar& k) { edtRebateKeyPress(k); }},
        {lstProblems,
         [this](QChar& k) {
             if (isEnter(k))
                 showProblemOf(lstProblems->currentItem());
         }},
    };
    static_cast<ListBox*>(lstGoodsList)->onDblClick = [this] { lstGoodsListDblClick(); };
    static_cast<ListBox*>(lstGoodsListCal)->onDblClick = [this] { lstGoodsListCalDblClick(); };
    static_cast<ListBox*>(lstRules)->onDblClick = [this] { lstRulesDblClick(); };
    static_cast<ListBox*>(lstCardSaleRule)->onDblClick = [this] { lstCardSaleRuleDblClick(); };

    for (QListWidget* list : m_lists) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& pos) { showListMenu(list, list->viewport()->mapToGlobal(pos)); });
    }
    connect(lstProblems, &QListWidget::itemClicked, this, &TQuandelForm::showProblemOf);

    // The trial page follows every change of the inputs.
    connect(m_trialTimer, &QTimer::timeout, this, &TQuandelForm::refreshTrial);
    for (QComboBox* c : {cbbType, cbbTypeCal}) {
        connect(c, &QComboBox::editTextChanged, this, &TQuandelForm::scheduleTrial);
        connect(c, &QComboBox::currentIndexChanged, this, &TQuandelForm::scheduleTrial);
    }
    for (QListWidget* list : m_lists) {
        const QAbstractItemModel* m = list->model();
        connect(m, &QAbstractItemModel::rowsInserted, this, &TQuandelForm::scheduleTrial);
        connect(m, &QAbstractItemModel::rowsRemoved, this, &TQuandelForm::scheduleTrial);
        connect(m, &QAbstractItemModel::rowsMoved, this, &TQuandelForm::scheduleTrial);
        connect(m, &QAbstractItemModel::dataChanged, this, &TQuandelForm::scheduleTrial);
        connect(m, &QAbstractItemModel::modelReset, this, &TQuandelForm::scheduleTrial);
    }
    connect(chkModelType, &QCheckBox::toggled, this, &TQuandelForm::scheduleTrial);
    connect(pgcMian, &QTabWidget::currentChanged, this, &TQuandelForm::showPreview);
}

QWidget* TQuandelForm::controlOf(QWidget* w) const
{
    for (; w && w != this; w = w->parentWidget())
        if (m_tabOrder.contains(w))
            return w;
    return nullptr;
}

bool TQuandelForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !isAncestorOf(widget))
        return false;
    if (key->matches(QKeySequence::Undo))
        return handleUndoKey();
    if (key->key() == Qt::Key_Escape && m_editing) {
        cancelEditing();
        return true;
    }
    if (auto* list = qobject_cast<QListWidget*>(widget); list && handleListKey(list, key))
        return true;
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    QWidget* control = controlOf(widget);
    // A focused push button is pressed by Enter itself; the window doesn't see the key.
    if (!control || qobject_cast<QPushButton*>(control))
        return false;

    QChar k = u'\r';
    FormKeyPress(k);
    if (const auto handler = m_keyHandlers.value(control))
        handler(k);
    return true;
}

void TQuandelForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - frameGeometry().center() + pos());
}

void TQuandelForm::closeEvent(QCloseEvent* event)
{
    if (!isModified() ||
        settleChanges(QStringLiteral("规则已修改，尚未生成阶梯文件。\n关闭前生成阶梯文件吗？")))
        event->accept();
    else
        event->ignore();
}

bool TQuandelForm::settleChanges(const QString& question)
{
    const int answer = platform::dialogs().ask(
        question, kPromptCaption, {QStringLiteral("生成"), QStringLiteral("不生成"), QStringLiteral("取消")},
        0, platform::MB_ICONQUESTION);
    return answer == 1 || (answer == 0 && generate());
}

int TQuandelForm::listIndex(const QListWidget* list) const
{
    const auto at = std::ranges::find(m_lists, list);
    return at == m_lists.end() ? -1 : int(at - m_lists.begin());
}

bool TQuandelForm::isRuleList(const QListWidget* list) const
{
    return list == lstRules || list == lstCardSaleRule;
}

bool TQuandelForm::handleListKey(QListWidget* list, const QKeyEvent* key)
{
    if (listIndex(list) < 0)
        return false;
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
        deleteSelectedEntry(list);
        return true;
    }
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && mods == Qt::ControlModifier &&
        isRuleList(list)) {
        moveSelectedEntry(list, key->key() == Qt::Key_Up ? -1 : 1);
        return true;
    }
    return false;
}

// Ctrl+Z in a field first takes back what was typed there since the last list edit, then the list edits.
bool TQuandelForm::handleUndoKey()
{
    if (const QLineEdit* field = textFieldOf(QApplication::focusWidget()); field && field->isUndoAvailable())
        return false;
    undoListEdit();
    return true;
}

void TQuandelForm::showListMenu(QListWidget* list, const QPoint& pos)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("listMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(font());
    const int row = selectedRow(list);

    if (isRuleList(list)) {
        QAction* edit =
            menu->addAction(QStringLiteral("编辑"), this, [this, list] { editSelectedEntry(list); });
        edit->setEnabled(row >= 0);
    }
    QAction* remove =
        menu->addAction(QStringLiteral("删除"), this, [this, list] { deleteSelectedEntry(list); });
    remove->setShortcut(QKeySequence::Delete);
    remove->setEnabled(row >= 0);
    if (isRuleList(list)) {
        QAction* up =
            menu->addAction(QStringLiteral("上移"), this, [this, list] { moveSelectedEntry(list, -1); });
        up->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
        up->setEnabled(ListEditHistory::moveTarget(row, list->count(), -1).has_value());
        QAction* down =
            menu->addAction(QStringLiteral("下移"), this, [this, list] { moveSelectedEntry(list, 1); });
        down->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
        down->setEnabled(ListEditHistory::moveTarget(row, list->count(), 1).has_value());
    }
    menu->addSeparator();
    QAction* undo = menu->addAction(QStringLiteral("撤销"), this, [this] { undoListEdit(); });
    undo->setShortcut(QKeySequence::Undo);
    undo->setEnabled(m_history.canUndo());
    menu->popup(pos);
}

void TQuandelForm::deleteSelectedEntry(QListWidget* list)
{
    const int row = selectedRow(list);
    if (row < 0)
        return;
    applyAndRecord({ListEdit::Kind::Remove, listIndex(list), row, 0, list->item(row)->text()});
    clearSelection(list);
}

void TQuandelForm::moveSelectedEntry(QListWidget* list, int step)
{
    if (!isRuleList(list))
        return;
    const int row = selectedRow(list);
    const auto to = ListEditHistory::moveTarget(row, list->count(), step);
    if (!to)
        return;
    applyAndRecord({ListEdit::Kind::Move, listIndex(list), row, *to, list->item(row)->text()});
    list->setCurrentRow(*to, QItemSelectionModel::ClearAndSelect);
}

void TQuandelForm::addEntry(QListWidget* list, const QString& text)
{
    applyAndRecord({ListEdit::Kind::Insert, listIndex(list), list->count(), 0, text});
}

bool TQuandelForm::undoListEdit()
{
    const std::optional<ListEdit> undo = m_history.takeUndo();
    if (!undo)
        return false;
    if (m_editing && m_editing->list == undo->list)
        cancelEditing();
    if (!apply(*undo)) {
        m_history.clear();
        return false;
    }
    QListWidget* list = m_lists[undo->list];
    // Shows what was taken back: its page, and the entry selected unless it is gone.
    pgcMian->setCurrentWidget(TabSheet1->isAncestorOf(list) ? TabSheet1 : ts1);
    switch (undo->kind) {
    case ListEdit::Kind::Remove:
        clearSelection(list);
        break;
    case ListEdit::Kind::Insert:
    case ListEdit::Kind::Replace:
        list->setCurrentRow(undo->row, QItemSelectionModel::ClearAndSelect);
        break;
    case ListEdit::Kind::Move:
        list->setCurrentRow(undo->to, QItemSelectionModel::ClearAndSelect);
        break;
    }
    return true;
}

void TQuandelForm::applyAndRecord(const ListEdit& edit)
{
    // The line in edit mode may move or go: any other change to its list leaves edit mode.
    if (m_editing && m_editing->list == edit.list)
        cancelEditing();
    if (!apply(edit))
        return;
    m_history.record(edit);
    forgetTypingBeforeListEdit();
}

bool TQuandelForm::apply(const ListEdit& edit)
{
    if (edit.list < 0 || edit.list >= int(m_lists.size()))
        return false;
    QListWidget* list = m_lists[edit.list];
    const int count = list->count();
    switch (edit.kind) {
    case ListEdit::Kind::Insert:
        if (edit.row < 0 || edit.row > count)
            return false;
        list->insertItem(edit.row, edit.text);
        return true;
    case ListEdit::Kind::Remove:
        if (edit.row < 0 || edit.row >= count || list->item(edit.row)->text() != edit.text)
            return false;
        delete list->takeItem(edit.row);
        return true;
    case ListEdit::Kind::Move:
        if (edit.row < 0 || edit.row >= count || edit.to < 0 || edit.to >= count ||
            list->item(edit.row)->text() != edit.text)
            return false;
        list->insertItem(edit.to, list->takeItem(edit.row));
        return true;
    case ListEdit::Kind::Replace:
        if (edit.row < 0 || edit.row >= count || list->item(edit.row)->text() != edit.previous)
            return false;
        list->item(edit.row)->setText(edit.text);
        return true;
    }
    return false;
}

void TQuandelForm::editSelectedEntry(QListWidget* list)
{
    if (!isRuleList(list))
        return;
    const int row = selectedRow(list);
    if (row < 0)
        return;
    const bool card = list == lstCardSaleRule;
    const QString text = list->item(row)->text();
    const auto parsed =
        card ? RuleLines::parseCardLine(text) : RuleLines::parseCountLine(text, cbbType->currentText());
    if (!parsed || parsed->comparisons.isEmpty()) {
        platform::dialogs().messageBox(
            QStringLiteral("规则“%1”读不出条件、标签和数值，无法编辑：请删除它，重新加入。").arg(text),
            kPromptCaption, platform::MB_ICONWARNING);
        return;
    }
    cancelEditing();
    const QList<RuleLines::Comparison>& c = parsed->comparisons;
    QComboBox* symbol1 = card ? cbbCardSymbol1 : cbbSymbol1;
    QComboBox* symbol2 = card ? cbbCardSymbol2 : cbbSymbol2;
    QLineEdit* bound1 = card ? edtCardSale1 : edtIFNum1;
    QLineEdit* bound2 = card ? edtCardSale2 : edtIFNum2;
    showInSelector(symbol1, c[0].op);
    bound1->setText(c[0].number);
    showInSelector(symbol2, c.size() > 1 ? c[1].op : QString());
    bound2->setText(c.size() > 1 ? c[1].number : QString());
    (card ? edtRebate : edtRuleMoney)->setText(parsed->value);

    m_editing = Editing{listIndex(list), row};
    markEditedLine(true);
    pgcMian->setCurrentWidget(card ? ts1 : TabSheet1);
    focusAndSelect(bound1);
}

void TQuandelForm::cancelEditing()
{
    markEditedLine(false);
    m_editing.reset();
}

QListWidget* TQuandelForm::editedList() const
{
    return m_editing ? m_lists[m_editing->list] : nullptr;
}

int TQuandelForm::editedRow() const
{
    return m_editing ? m_editing->row : -1;
}

// Edit mode shows on the line (bold, on a light background) and on its 加入规则 button, which then reads
// 替换第N行.
void TQuandelForm::markEditedLine(bool on)
{
    if (!m_editing)
        return;
    QListWidget* list = m_lists[m_editing->list];
    if (QListWidgetItem* item = list->item(m_editing->row)) {
        QFont bold = list->font();
        bold.setBold(true);
        item->setData(Qt::FontRole, on ? QVariant(bold) : QVariant());
        item->setData(Qt::BackgroundRole, on ? QVariant(QColor(255, 236, 179)) : QVariant());
    }
    QPushButton* button = list == lstRules ? btnAddRule : btnAddCardSaleRule;
    button->setText(on ? QStringLiteral("替换第%1行").arg(m_editing->row + 1) : QStringLiteral("加入规则"));
    button->setToolTip(on ? QStringLiteral("加入规则时替换这一行；按 Esc 取消编辑") : QString());
}

void TQuandelForm::addRuleLine(QListWidget* list, const QString& line)
{
    if (m_editing && m_lists[m_editing->list] == list) {
        const int row = m_editing->row;
        cancelEditing();
        applyAndRecord({ListEdit::Kind::Replace, listIndex(list), row, 0, line, list->item(row)->text()});
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        return;
    }
    addEntry(list, line);
}

// A list edit is newer than anything typed before it: Ctrl+Z in a field then takes back the list edit and
// not the older typing. Setting a field's text clears its own undo; the cursor and selection are kept.
void TQuandelForm::forgetTypingBeforeListEdit()
{
    for (QLineEdit* field : findChildren<QLineEdit*>()) {
        if (!field->isUndoAvailable() && !field->isRedoAvailable())
            continue;
        const int cursor = field->cursorPosition();
        const int start = field->selectionStart();
        const int length = field->selectionLength();
        {
            const QSignalBlocker quiet(field);
            field->setText(field->text());
        }
        if (length > 0 && cursor == start)
            field->setSelection(start + length, -length);
        else if (length > 0)
            field->setSelection(start, length);
        else
            field->setCursorPosition(cursor);
    }
}

void TQuandelForm::FormKeyPress(QChar& Key)
{
    if (!isEnter(Key))
        return;
    // Forward through the tab order to the next control that can take the focus, wrapping at the end.
    const qsizetype from = m_tabOrder.indexOf(controlOf(QApplication::focusWidget()));
    for (qsizetype step = 1; step <= m_tabOrder.size(); ++step) {
        QWidget* next = m_tabOrder[(from + step) % m_tabOrder.size()];
        if (next->isVisibleTo(this) && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TQuandelForm::edtGoodsIFKeyPress(QChar& Key)
{
    if (isEnter(Key))
        btnAddGoodsIF->click();
}

void TQuandelForm::btnAddGoodsIFClick()
{
    addCategory(edtGoodsIF, lstGoodsList);
}

void TQuandelForm::addCategory(QLineEdit* edit, QListWidget* list)
{
    EntryMends::Outcome added;
    try {
        added = EntryMends::category(edit->text(), m_codePage);
    } catch (...) {
        platform::reportException(std::current_exception());
        return;
    }
    if (added.entry) {
        edit->clear();
        addEntry(list, *added.entry);
    } else {
        // The text stays in the edit, to be mended there.
        platform::dialogs().messageBox(added.refusal, kPromptCaption, platform::MB_ICONWARNING);
    }
    edit->setFocus(Qt::OtherFocusReason);
}

void TQuandelForm::lstGoodsListDblClick()
{
    deleteSelectedEntry(lstGoodsList);
}

void TQuandelForm::edtGoodsCalKeyPress(QChar& Key)
{
    if (isEnter(Key))
        btnAddGoodsCal->click();
}

void TQuandelForm::btnAddGoodsCalClick()
{
    addCategory(edtGoodsCal, lstGoodsListCal);
}

void TQuandelForm::lstGoodsListCalDblClick()
{
    deleteSelectedEntry(lstGoodsListCal);
}

void TQuandelForm::edtIFNum1KeyPress(QChar& Key)
{
    if (isEnter(Key))
        focusAndSelect(edtIFNum2);
}

void TQuandelForm::edtRuleMoneyKeyPress(QChar& Key)
{
    if (!isEnter(Key))
        return;
    btnAddRule->click();
    focusAndSelect(edtIFNum1);
}

void TQuandelForm::btnAddRuleClick()
{
    const EntryMends::Outcome added = EntryMends::countLine(
        {cbbType->currentText(), cbbSymbol1->currentText(), edtIFNum1->text(), cbbSymbol2->currentText(),
         edtIFNum2->text(), cbbTypeCal->currentText(), edtRuleMoney->text()});
    if (added.entry)
        addRuleLine(lstRules, *added.entry);
    else if (!added.refusal.isEmpty())
        platform::dialogs().messageBox(added.refusal, kPromptCaption, platform::MB_ICONWARNING);
}

void TQuandelForm::lstRulesDblClick()
{
    deleteSelectedEntry(lstRules);
}

void TQuandelForm::edtCardSale1KeyPress(QChar& Key)
{
    if (isEnter(Key))
        focusAndSelect(edtCardSale2);
}

void TQuandelForm::edtRebateKeyPress(QChar& Key)
{
    if (!isEnter(Key))
        return;
    btnAddCardSaleRule->click();
    focusAndSelect(edtCardSale1);
}

void TQuandelForm::btnAddCardSaleRuleClick()
{
    const EntryMends::Outcome added =
        EntryMends::cardLine({cbbCardSymbol1->currentText(), edtCardSale1->text(),
                              cbbCardSymbol2->currentText(), edtCardSale2->text(), edtRebate->text()});
    if (added.entry)
        addRuleLine(lstCardSaleRule, *added.entry);
    else if (!added.refusal.isEmpty())
        platform::dialogs().messageBox(added.refusal, kPromptCaption, platform::MB_ICONWARNING);
}

void TQuandelForm::lstCardSaleRuleDblClick()
{
    deleteSelectedEntry(lstCardSaleRule);
}

ScriptInputs TQuandelForm::scriptInputs() const
{
    return {cbbType->currentText(),   cbbTypeCal->currentText(), entries(lstGoodsList),
            entries(lstGoodsListCal), entries(lstRules),         entries(lstCardSaleRule),
            chkModelType->isChecked()};
}

bool TQuandelForm::isModified() const
{
    return scriptInputs() != m_generated;
}

void TQuandelForm::btnSaveClick()
{
    generate();
}

bool TQuandelForm::generate()
{
    const ScriptInputs inputs = scriptInputs();
    const QString path = ScriptFile::path();
    try {
        // Errors refuse the write in writeChecked, all in one box; warnings only are the operator's call.
        const QList<ScriptChecks::Problem> problems = ScriptChecks::check(inputs, m_codePage);
        if (!problems.isEmpty() && !ScriptChecks::hasErrors(problems)) {
            QStringList warnings;
            for (const ScriptChecks::Problem& p : problems)
                warnings << p.message;
            const int answer =
                platform::dialogs().ask(QStringLiteral("这些规则能生成脚本，但算出的提成可能和本意不同：\n") +
                                            warnings.join(u'\n') + QStringLiteral("\n\n仍然生成阶梯文件吗？"),
                                        kPromptCaption, {QStringLiteral("生成"), QStringLiteral("返回修改")},
                                        1, platform::MB_ICONWARNING);
            if (answer != 0)
                return false;
        }
        m_mmoJT = ScriptFile::writeChecked(m_generator, inputs, path, m_codePage);
    } catch (...) {
        // Nothing may leave a Qt handler: the error box is shown here, and the window stays as it was.
        platform::reportException(std::current_exception());
        return false;
    }
    m_generated = inputs;
    scheduleTrial();
    platform::dialogs().messageBoxWithDetail(QStringLiteral("阶梯文件生成成功!"),
                                             QStringLiteral("已写入 ") + QDir::toNativeSeparators(path),
                                             kPromptCaption, platform::MB_ICONINFORMATION);
    return true;
}

void TQuandelForm::openScript()
{
    if (isModified() &&
        !settleChanges(QStringLiteral("规则已修改，尚未生成阶梯文件。\n打开前生成阶梯文件吗？")))
        return;
    const QString path = platform::dialogs().openFileName(QStringLiteral("打开阶梯"), ScriptFile::path(),
                                                          QStringLiteral("阶梯文件 (*.txt);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    ScriptInputs in;
    try {
        in = ScriptInputsReader::fromFile(path, m_codePage);
    } catch (const platform::Error& e) {
        platform::dialogs().messageBoxWithDetail(e.message(), QDir::toNativeSeparators(path), kPromptCaption,
                                                 platform::MB_ICONERROR);
        return;
    } catch (...) {
        platform::reportException(std::current_exception());
        return;
    }
    loadInputs(in);
}

void TQuandelForm::loadInputs(const ScriptInputs& in)
{
    cancelEditing();
    showInSelector(cbbType, in.type);
    showInSelector(cbbTypeCal, in.typeCal);
    setEntries(lstGoodsList, in.goodsIF);
    setEntries(lstGoodsListCal, in.goodsCal);
    setEntries(lstRules, in.rules);
    setEntries(lstCardSaleRule, in.cardRules);
    chkModelType->setChecked(in.modelType);
    m_history.clear();
    // What was read is what the file holds: nothing to lose until it changes.
    m_generated = scriptInputs();
}

void TQuandelForm::showProblemEntry(InputPart part, int index)
{
    QWidget* page = TabSheet1;
    QWidget* target = nullptr;
    QListWidget* list = nullptr;
    switch (part) {
    case InputPart::Type:
        target = cbbType;
        break;
    case InputPart::TypeCal:
        target = cbbTypeCal;
        break;
    case InputPart::GoodsIF:
        list = lstGoodsList;
        break;
    case InputPart::GoodsCal:
        list = lstGoodsListCal;
        break;
    case InputPart::Rules:
        list = lstRules;
        break;
    case InputPart::CardRules:
        page = ts1;
        list = lstCardSaleRule;
        break;
    case InputPart::ModelType:
        page = ts1;
        target = chkModelType;
        break;
    }
    pgcMian->setCurrentWidget(page);
    if (list) {
        target = list;
        if (index >= 0 && index < list->count()) {
            list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
            list->scrollToItem(list->item(index));
        }
    }
    target->setFocus(Qt::OtherFocusReason);
    if (QLineEdit* field = textFieldOf(target))
        field->selectAll();
}

void TQuandelForm::showProblemOf(const QListWidgetItem* item)
{
    if (item)
        showProblemEntry(InputPart(item->data(kPartRole).toInt()), item->data(kIndexRole).toInt());
}

void TQuandelForm::scheduleTrial()
{
    if (m_trialTimer && !m_trialTimer->isActive())
        m_trialTimer->start();
}

void TQuandelForm::refreshTrial()
{
    if (m_trialTimer)
        m_trialTimer->stop();
    const ScriptInputs in = scriptInputs();
    const QStringList fields = TrialCalculation::fields(in);
    if (fields != m_figureFields)
        rebuildFigureFields(fields);
    m_trialResult = m_trial.calculate(in, m_generator);
    staffTable->setInputs(in);
    const TrialCalculation::Result& r = m_trialResult;

    showProblems(r.problems);
    const QString none = QStringLiteral("—");
    lblSumDeduct->setText(QStringLiteral("阶梯提成（VarSumDeduct）：") +
                          (r.calculated ? r.sumDeduct.toString() : none));
    lblDeductNamedClock->setText(QStringLiteral("阶梯点钟提成（VarDeductNamedClock）：") +
                                 (r.calculated ? r.deductNamedClock.toString() : none));
    QStringList tiers;
    for (const TrialCalculation::Tier& t : r.tiers)
        tiers << t.text;
    lblArithmetic->setText(r.calculated ? QStringLiteral("算式：") + r.arithmetic : r.failure);
    lblTiers->setText(tiers.join(u'\n'));
    showPreview();
}

// Setting the statements anew costs more than the rest together for a hundred tiers: only when they
// changed, and only while the page is shown (showing it catches up).
void TQuandelForm::showPreview()
{
    const QString& statements = m_trialResult.statements;
    if (statements == m_previewText || pgcMian->currentWidget() != tsTrial)
        return;
    m_previewText = statements;
    mmoPreview->setPlainText(m_previewText);
}

void TQuandelForm::rebuildFigureFields(const QStringList& fields)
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
            scheduleTrial();
        });
        form->addRow(name, e);
        edits.append(e);
    }
    m_figureEdits = edits;
    m_figureFields = fields;
    scbFigures->setWidget(holder); // deletes the earlier fields
    updateTabOrder();
    if (QLineEdit* e = figureEdit(focused))
        e->setFocus(Qt::OtherFocusReason);
}

void TQuandelForm::showProblems(const QList<ScriptChecks::Problem>& problems)
{
    QStringList keys;
    int errors = 0;
    for (const ScriptChecks::Problem& p : problems) {
        keys << QStringLiteral("%1 %2 %3").arg(int(p.part)).arg(p.index).arg(p.message);
        errors += p.severity == ScriptChecks::Severity::Error;
    }
    if (keys == m_problemKeys)
        return;
    m_problemKeys = keys;
    lstProblems->clear();
    for (const ScriptChecks::Problem& p : problems) {
        const bool error = p.severity == ScriptChecks::Severity::Error;
        auto* item = new QListWidgetItem(
            style()->standardIcon(error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning),
            (error ? QStringLiteral("错误：") : QStringLiteral("警告：")) + p.message);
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
