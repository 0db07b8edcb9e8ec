#include "app/QuandelFrm.h"

#include "app/RuleLines.h"
#include "app/ScriptFile.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "settings/MavoAppInfoUnt.h"

#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kPromptCaption = platform::promptCaption();
const QStringList kTurnTypes = {QStringLiteral("总钟"), QStringLiteral("点钟"), QStringLiteral("加钟")};
const QStringList kOperators = {QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<"),
                                QStringLiteral("<="), QStringLiteral("=")};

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

} // namespace

TQuandelForm::TQuandelForm(QWidget* parent) : QWidget(parent)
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
    createFirstPage();
    createSecondPage();

    // Above the page control, at the right end of the tab row: visible on both pages.
    btnSave = pushButton(this, "btnSave", QStringLiteral("生成阶梯"), 534, 7, 113, 43);
    btnSave->raise();

    m_tabOrder = {pgcMian,      cbbType,        edtGoodsIF,      btnAddGoodsIF,  lstGoodsList, cbbTypeCal,
                  edtGoodsCal,  btnAddGoodsCal, lstGoodsListCal, cbbSymbol1,     edtIFNum1,    cbbSymbol2,
                  edtIFNum2,    edtRuleMoney,   lstRules,        cbbCardSymbol1, edtCardSale1, cbbCardSymbol2,
                  edtCardSale2, edtRebate,      lstCardSaleRule, chkModelType,   btnSave};
    for (qsizetype i = 1; i < m_tabOrder.size(); ++i)
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);

    MavoAppInfo1 = new TMavoAppInfo(this);

    m_lists = {lstGoodsList, lstGoodsListCal, lstRules, lstCardSaleRule};
    m_generated = scriptInputs();
    connectHandlers();
    // The window sees Enter before the focused control does.
    qApp->installEventFilter(this);
}

TQuandelForm::~TQuandelForm()
{
    qApp->removeEventFilter(this);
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
    Label5 = label(g, "Label5", QStringLiteral("提成比例"), 314, 57);
    edtRebate = edit(g, "edtRebate", 390, 53, 69, 21);
    edtRebate->setToolTip(QStringLiteral("小数"));
    edtRebate->setPlaceholderText(QStringLiteral("填小数"));
    btnAddCardSaleRule = flatButton(g, "btnAddCardSaleRule", QStringLiteral("加入规则"), 488, 53);
    Label7 = label(g, "Label7", QStringLiteral("计算规则"), 14, 136);
    lstCardSaleRule = list(g, "lstCardSaleRule", 87, 136, 372, 209);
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
    if (!isModified()) {
        event->accept();
        return;
    }
    const int answer = platform::dialogs().ask(
        QStringLiteral("规则已修改，尚未生成阶梯文件。\n关闭前生成阶梯文件吗？"), kPromptCaption,
        {QStringLiteral("生成"), QStringLiteral("不生成"), QStringLiteral("取消")}, 0,
        platform::MB_ICONQUESTION);
    if (answer == 1 || (answer == 0 && generate()))
        event->accept();
    else
        event->ignore();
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

    QAction* remove =
        menu->addAction(QStringLiteral("删除"), this, [this, list] { deleteSelectedEntry(list); });
    remove->setShortcut(QKeySequence::Delete);
    remove->setEnabled(row >= 0);
    if (isRuleList(list)) {
        // 编辑 goes here: it needs a rule line read back into its parts.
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
    }
    return false;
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
    const QString text = edtGoodsIF->text();
    edtGoodsIF->clear();
    addEntry(lstGoodsList, text);
    edtGoodsIF->setFocus(Qt::OtherFocusReason);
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
    const QString text = edtGoodsCal->text();
    edtGoodsCal->clear();
    addEntry(lstGoodsListCal, text);
    edtGoodsCal->setFocus(Qt::OtherFocusReason);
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
    const auto line = RuleLines::countRuleLine(
        {cbbType->currentText(), cbbSymbol1->currentText(), edtIFNum1->text(), cbbSymbol2->currentText(),
         edtIFNum2->text(), cbbTypeCal->currentText(), edtRuleMoney->text()});
    if (line)
        addEntry(lstRules, *line);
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
    const auto line =
        RuleLines::cardRuleLine({cbbCardSymbol1->currentText(), edtCardSale1->text(),
                                 cbbCardSymbol2->currentText(), edtCardSale2->text(), edtRebate->text()});
    if (line)
        addEntry(lstCardSaleRule, *line);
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
    try {
        m_mmoJT = m_generator.Generate(inputs);
        ScriptFile::write(ScriptFile::path(), m_mmoJT);
    } catch (...) {
        // Nothing may leave a Qt handler: the error box is shown here, and the window stays as it was.
        platform::reportException(std::current_exception());
        return false;
    }
    m_generated = inputs;
    ShowMessageBox(QStringLiteral("阶梯文件生成成功!"), kPromptCaption, platform::MB_ICONINFORMATION);
    return true;
}
