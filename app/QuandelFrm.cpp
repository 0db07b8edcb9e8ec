#include "app/QuandelFrm.h"

#include "app/RuleLines.h"
#include "app/ScriptFile.h"
#include "platform/DeploymentSettings.h"
#include "settings/MavoAppInfoUnt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QStringList& kTurnTypes = RuleLines::turnTypeNames();
const QStringList& kOperators = RuleLines::operators();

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

// A flat button: never takes the focus.
QPushButton* flatButton(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* b = named(new QPushButton(text, parent), name);
    b->setFlat(true);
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

// Deletes the selected entry; afterwards no entry is selected.
void deleteSelected(QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    delete list->takeItem(list->row(selected.first()));
    list->clearSelection();
    list->setCurrentRow(-1, QItemSelectionModel::Clear);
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
    Label5 = label(g, "Label5", RuleLines::rateLabel(), 314, 57);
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
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !isAncestorOf(widget))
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
    lstGoodsList->addItem(edtGoodsIF->text());
    edtGoodsIF->clear();
    edtGoodsIF->setFocus(Qt::OtherFocusReason);
}

void TQuandelForm::lstGoodsListDblClick()
{
    deleteSelected(lstGoodsList);
}

void TQuandelForm::edtGoodsCalKeyPress(QChar& Key)
{
    if (isEnter(Key))
        btnAddGoodsCal->click();
}

void TQuandelForm::btnAddGoodsCalClick()
{
    lstGoodsListCal->addItem(edtGoodsCal->text());
    edtGoodsCal->clear();
    edtGoodsCal->setFocus(Qt::OtherFocusReason);
}

void TQuandelForm::lstGoodsListCalDblClick()
{
    deleteSelected(lstGoodsListCal);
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
        lstRules->addItem(*line);
}

void TQuandelForm::lstRulesDblClick()
{
    deleteSelected(lstRules);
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
        lstCardSaleRule->addItem(*line);
}

void TQuandelForm::lstCardSaleRuleDblClick()
{
    deleteSelected(lstCardSaleRule);
}

ScriptInputs TQuandelForm::scriptInputs() const
{
    return {cbbType->currentText(),   cbbTypeCal->currentText(), entries(lstGoodsList),
            entries(lstGoodsListCal), entries(lstRules),         entries(lstCardSaleRule),
            chkModelType->isChecked()};
}

void TQuandelForm::btnSaveClick()
{
    m_mmoJT = ScriptFile::writeChecked(m_generator, scriptInputs(), ScriptFile::path(),
                                       platform::DeploymentSettings::current().codePage);
    ShowMessageBox(QStringLiteral("阶梯文件生成成功!"), QStringLiteral("Mavo软件提示"),
                   platform::MB_ICONINFORMATION);
}
