#include "app/QuandelFrm.h"

#include "app/Controls.h"
#include "app/HistoryWindow.h"
#include "app/ListBox.h"
#include "app/ListEditor.h"
#include "app/PageControl.h"
#include "app/RuleSheetPrinter.h"
#include "app/StaffTableView.h"
#include "platform/DeploymentSettings.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "rules/SchemeChanges.h"
#include "rules/ScriptFile.h"
#include "rules/ScriptHistory.h"
#include "rules/ScriptInputsReader.h"
#include "rules/StaffTable.h"
#include "settings/MavoAppInfoUnt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using Controls::caption;
using Controls::named;

namespace {

// Runs a command of the window; what it throws is reported in the error box here, for nothing may leave
// a Qt handler.
template <typename Run> void reportingErrors(Run run) noexcept
{
    try {
        run();
    } catch (...) {
        Controls::reportError();
    }
}

// The window's caption, and before the name of the script its rules are from.
const QString& windowCaption()
{
    static const QString s = QStringLiteral("阶梯生成器");
    return s;
}

} // namespace

TQuandelForm::TQuandelForm(QWidget* parent) : TQuandelForm(platform::DeploymentSettings::process(), parent) {}

TQuandelForm::TQuandelForm(const platform::DeploymentSettings& settings, QWidget* parent, PageBuild build)
    : QWidget(parent), m_codePage(settings.codePage), m_scriptFolder(settings.scriptFolder),
      m_historyLimit(settings.historyLimit)
{
    setObjectName(QStringLiteral("QuandelForm"));
    setWindowTitle(windowCaption());
    QFont font;
    font.setFamilies(
        {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(13);
    setFont(font);
    resize(665, 645);
    // A line edit lays out its empty text in the application's font before it takes its own: while the
    // controls are made, that is the window's font, so the start loads no second font for nothing.
    const QFont applicationFont = QApplication::font();
    QApplication::setFont(font);
    const auto restoreFont = qScopeGuard([&applicationFont] { QApplication::setFont(applicationFont); });

    pgcMian = named(new PageControl(QSize(120, 55), this), "pgcMian");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pgcMian);

    TabSheet1 = m_countPage = new CountRulesPage(m_codePage, pgcMian);
    ts1 = m_cardPage = new CardRulesPage(pgcMian);
    tsTrial = m_trialPage = new TrialPage(m_codePage, pgcMian);
    pgcMian->addTab(TabSheet1, QStringLiteral("钟数阶梯规则"));
    pgcMian->addTab(ts1, QStringLiteral("售卡阶梯规则"));
    pgcMian->addTab(tsTrial, QStringLiteral("试算"));
    // The pages' controls under the window's names.
    static_cast<CountRulesControls&>(*this) = *m_countPage;
    if (build == PageBuild::AtOnce)
        makeHiddenPageControls();

    // Above the page control, at the right end of the tab row: visible on every page.
    btnSave = Controls::pushButton(this, "btnSave", QStringLiteral("生成阶梯"), 534, 7, 113, 43);
    btnSave->raise();
    createFileButton();
    // Before the other pages are built, too: their handlers build them first.
    connect(btnAddGoodsIF, &QPushButton::clicked, this, &TQuandelForm::btnAddGoodsIFClick);
    connect(btnAddGoodsCal, &QPushButton::clicked, this, &TQuandelForm::btnAddGoodsCalClick);
    connect(btnAddRule, &QPushButton::clicked, this, &TQuandelForm::btnAddRuleClick);
    connect(btnSave, &QPushButton::clicked, this, &TQuandelForm::btnSaveClick);

    MavoAppInfo1 = new TMavoAppInfo(settings, this);
    m_trialTimer = new QTimer(this);
    m_trialTimer->setSingleShot(true);
    m_trialTimer->setInterval(0);
    if (build == PageBuild::AtOnce) {
        wireHiddenPages();
    } else {
        m_generated = scriptInputs();
        // A page chosen before the build (by a call: a click builds first) is built as it is shown.
        connect(pgcMian, &QTabWidget::currentChanged, this, &TQuandelForm::buildHiddenPages);
    }
    // The window sees Enter before the focused control does.
    qApp->installEventFilter(this);
}

void TQuandelForm::buildHiddenPages()
{
    if (m_editor)
        return;
    makeHiddenPageControls();
    wireHiddenPages();
}

void TQuandelForm::makeHiddenPageControls()
{
    m_cardPage->buildControls();
    m_trialPage->buildControls();
    static_cast<CardRulesControls&>(*this) = *m_cardPage;
    static_cast<TrialControls&>(*this) = *m_trialPage;
}

void TQuandelForm::wireHiddenPages()
{
    m_fixedTabOrder = {pgcMian,         cbbType,      edtGoodsIF,     btnAddGoodsIF,   lstGoodsList,
                       cbbTypeCal,      edtGoodsCal,  btnAddGoodsCal, lstGoodsListCal, cbbSymbol1,
                       edtIFNum1,       cbbSymbol2,   edtIFNum2,      edtRuleMoney,    lstRules,
                       cbbCardSymbol1,  edtCardSale1, cbbCardSymbol2, edtCardSale2,    edtRebate,
                       lstCardSaleRule, chkModelType};
    // The kind choices after their page's rules.
    m_fixedTabOrder.insert(m_fixedTabOrder.indexOf(lstRules) + 1, cbbTierKind);
    m_fixedTabOrder.insert(m_fixedTabOrder.indexOf(lstCardSaleRule) + 1, cbbCardTierKind);
    updateTabOrder();

    btnStaffTable =
        Controls::pushButton(nullptr, "btnStaffTable", QStringLiteral("员工提成表…"), 0, 0, 120, 22);
    m_trialPage->extraArea()->addWidget(btnStaffTable, 0, Qt::AlignRight);
    connect(btnStaffTable, &QPushButton::clicked, this, &TQuandelForm::presentStaffTable);

    const auto putCount = [this](const QString& line) { return m_countPage->putInFields(line); };
    const auto putCard = [this](const QString& line) { return m_cardPage->putInFields(line); };
    m_editor = new ListEditor({{{lstGoodsList, TabSheet1, nullptr, {}, nullptr},
                                {lstGoodsListCal, TabSheet1, nullptr, {}, nullptr},
                                {lstRules, TabSheet1, btnAddRule, putCount, edtIFNum1},
                                {lstCardSaleRule, ts1, btnAddCardSaleRule, putCard, edtCardSale1}}},
                              pgcMian, this);
    m_countPage->setListEditor(m_editor);
    m_cardPage->setListEditor(m_editor);
    m_generated = scriptInputs();
    connectHandlers();
    refreshTrial();
}

bool TQuandelForm::event(QEvent* event)
{
    // The pages not shown first are built after the first paint, before the operator can reach them.
    if (event->type() == QEvent::Paint && !m_editor && !m_buildQueued) {
        m_buildQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { reportingErrors([this] { buildHiddenPages(); }); }, Qt::QueuedConnection);
    }
    // The script in force is read once the operator sees the window.
    if (event->type() == QEvent::Paint && m_openInForce) {
        m_openInForce = false;
        QMetaObject::invokeMethod(this, &TQuandelForm::openScriptInForce, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

TQuandelForm::~TQuandelForm()
{
    qApp->removeEventFilter(this);
    // The controls are freed after this part of the window is gone, and the lists report their entries
    // going: none of that may reach a handler here.
    for (const QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void TQuandelForm::createFileButton()
{
    // In the tab row between the last tab and btnSave, where no control lies: the window has no menu bar.
    btnFile = Controls::pushButton(this, "btnFile", QStringLiteral("文件"), 452, 13, 72, 31);
    btnFile->setAutoDefault(false);
    btnFile->setFocusPolicy(Qt::NoFocus);
    mnuFile = named(new QMenu(btnFile), "mnuFile");
    mnuFile->setFont(font());
    btnFile->setMenu(mnuFile);
    btnFile->raise();
    actOpen = addFileCommand(QStringLiteral("打开阶梯…"), QKeySequence(Qt::CTRL | Qt::Key_O),
                             [this] { openScript(); });
    actPrint = addFileCommand(QStringLiteral("打印规则说明…"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
        if (settleBeforeSheet(QStringLiteral("打印")))
            reportingErrors([this] { RuleSheetPrinter::print(ruleSheet(), this); });
    });
    actExportPdf = addFileCommand(QStringLiteral("导出PDF…"), QKeySequence(Qt::CTRL | Qt::Key_E),
                                  [this] { exportRuleSheet(); });
    actHistory = addFileCommand(QStringLiteral("历史阶梯…"), QKeySequence(Qt::CTRL | Qt::Key_H),
                                [this] { reportingErrors([this] { showHistory(); }); });
}

void TQuandelForm::presentStaffTable()
{
    if (!staffTable) {
        staffTable = new StaffTableView(m_codePage, ScriptFile::path(m_scriptFolder), this);
        staffTable->setWindowFlag(Qt::Window);
        staffTable->setInputs(scriptInputs());
    }
    staffTable->present();
}

RuleSheet TQuandelForm::ruleSheet() const
{
    // The sheet is for the staff room: whether the rules are in force yet is asked before, not printed.
    return RuleSheet::of(scriptInputs(), QDate::currentDate(), m_codePage);
}

bool TQuandelForm::settleBeforeSheet(const QString& verb)
{
    return !isModified() ||
           settleChanges(QStringLiteral("这些规则和最近生成的阶梯文件不同，还没有生效：员工看到的说明会和现在"
                                        "算提成的规则不一样。\n%1前生成阶梯文件吗？")
                             .arg(verb));
}

void TQuandelForm::exportRuleSheet()
{
    if (!settleBeforeSheet(QStringLiteral("导出")))
        return;
    QString path = platform::dialogs().saveFileName(QStringLiteral("导出PDF"),
                                                    RuleSheetPrinter::defaultPdfPath(m_scriptFolder),
                                                    QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    reportingErrors([&] {
        RuleSheetPrinter::exportPdf(ruleSheet(), path);
        platform::dialogs().messageBox(QStringLiteral("已导出 ") + QDir::toNativeSeparators(path), caption(),
                                       platform::MB_ICONINFORMATION);
    });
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
    for (QLineEdit* e : m_trialPage->figureEdits())
        m_tabOrder.append(e);
    m_tabOrder << lstProblems << mmoPreview << btnSave;
    for (qsizetype i = 1; i < m_tabOrder.size(); ++i)
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);
}

QLineEdit* TQuandelForm::figureEdit(const QString& field) const
{
    return m_trialPage->figureEdit(field);
}

const TrialCalculation::Result& TQuandelForm::trialResult() const
{
    return m_trialPage->result();
}

void TQuandelForm::connectHandlers()
{
    connect(btnAddCardSaleRule, &QPushButton::clicked, this, &TQuandelForm::btnAddCardSaleRuleClick);

    m_keyHandlers = {
        {edtGoodsIF, [this](QChar& k) { edtGoodsIFKeyPress(k); }},
        {edtGoodsCal, [this](QChar& k) { edtGoodsCalKeyPress(k); }},
        {edtIFNum1, [this](QChar& k) { edtIFNum1KeyPress(k); }},
        {edtRuleMoney, [this](QChar& k) { edtRuleMoneyKeyPress(k); }},
        {edtCardSale1, [this](QChar& k) { edtCardSale1KeyPress(k); }},
        {edtRebate, [this](QChar& k) { edtRebateKeyPress(k); }},
        {lstProblems,
         [this](QChar& k) {
             if (Controls::isEnter(k))
                 m_trialPage->showCurrentProblem();
         }},
    };
    static_cast<ListBox*>(lstGoodsList)->onDblClick = [this] { lstGoodsListDblClick(); };
    static_cast<ListBox*>(lstGoodsListCal)->onDblClick = [this] { lstGoodsListCalDblClick(); };
    static_cast<ListBox*>(lstRules)->onDblClick = [this] { lstRulesDblClick(); };
    static_cast<ListBox*>(lstCardSaleRule)->onDblClick = [this] { lstCardSaleRuleDblClick(); };

    connect(m_trialPage, &TrialPage::problemChosen, this, &TQuandelForm::showProblemEntry);
    connect(m_trialPage, &TrialPage::mendChosen, this, &TQuandelForm::applyMend);
    connect(m_trialPage, &TrialPage::figureChanged, this, &TQuandelForm::scheduleTrial);
    connect(m_trialPage, &TrialPage::figureFieldsChanged, this, &TQuandelForm::updateTabOrder);

    // The trial page follows every change of the inputs.
    connect(m_trialTimer, &QTimer::timeout, this, &TQuandelForm::refreshTrial);
    for (QComboBox* c : {cbbType, cbbTypeCal}) {
        connect(c, &QComboBox::editTextChanged, this, &TQuandelForm::scheduleTrial);
        connect(c, &QComboBox::currentIndexChanged, this, &TQuandelForm::scheduleTrial);
    }
    for (QListWidget* list : {lstGoodsList, lstGoodsListCal, lstRules, lstCardSaleRule}) {
        const QAbstractItemModel* m = list->model();
        connect(m, &QAbstractItemModel::rowsInserted, this, &TQuandelForm::scheduleTrial);
        connect(m, &QAbstractItemModel::rowsRemoved, this, &TQuandelForm::scheduleTrial);
        connect(m, &QAbstractItemModel::rowsMoved, this, &TQuandelForm::scheduleTrial);
        // A text changed; not the marks of the problems or of edit mode, which the refresh itself sets.
        connect(m, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                    if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole))
                        scheduleTrial();
                });
        connect(m, &QAbstractItemModel::modelReset, this, &TQuandelForm::scheduleTrial);
    }
    connect(chkModelType, &QCheckBox::toggled, this, &TQuandelForm::scheduleTrial);
    for (QComboBox* c : {cbbTierKind, cbbCardTierKind})
        connect(c, &QComboBox::currentIndexChanged, this, &TQuandelForm::scheduleTrial);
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
    if (!m_editor) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
            // What the operator does may reach the pages not built yet.
            reportingErrors([this] { buildHiddenPages(); });
            break;
        default:
            return false;
        }
    }
    if (event->type() == QEvent::ShortcutOverride)
        return isFileShortcut(watched, static_cast<QKeyEvent*>(event));
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !isAncestorOf(widget))
        return false;
    if (ListEditor::isRedoKey(key))
        return m_editor->handleRedoKey();
    if (key->matches(QKeySequence::Undo))
        return m_editor->handleUndoKey();
    if (key->key() == Qt::Key_Escape && m_editor->editedList()) {
        cancelEditing();
        return true;
    }
    if (auto* list = qobject_cast<QListWidget*>(widget); list && m_editor->handleListKey(list, key))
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

// A line edit claims Ctrl+E (the line's end, with X11's keys) before the window's file command sees it: the
// window's commands win in its fields, so the key is kept from them.
bool TQuandelForm::isFileShortcut(QObject* watched, const QKeyEvent* key) const
{
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !isAncestorOf(widget))
        return false;
    const QKeySequence pressed(key->keyCombination());
    for (const QAction* a : mnuFile->actions())
        if (!a->shortcut().isEmpty() && a->shortcut() == pressed)
            return true;
    return false;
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
        question, caption(), {QStringLiteral("生成"), QStringLiteral("不生成"), QStringLiteral("取消")}, 0,
        platform::MB_ICONQUESTION);
    return answer == 1 || (answer == 0 && generate());
}

void TQuandelForm::FormKeyPress(QChar& Key)
{
    if (!Controls::isEnter(Key))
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

// The handlers of the pages' controls, under the window's names.
void TQuandelForm::edtGoodsIFKeyPress(QChar& Key)
{
    buildHiddenPages();
    m_countPage->edtGoodsIFKeyPress(Key);
}

void TQuandelForm::btnAddGoodsIFClick()
{
    buildHiddenPages();
    m_countPage->btnAddGoodsIFClick();
}

void TQuandelForm::lstGoodsListDblClick()
{
    deleteSelectedEntry(lstGoodsList);
}

void TQuandelForm::edtGoodsCalKeyPress(QChar& Key)
{
    buildHiddenPages();
    m_countPage->edtGoodsCalKeyPress(Key);
}

void TQuandelForm::btnAddGoodsCalClick()
{
    buildHiddenPages();
    m_countPage->btnAddGoodsCalClick();
}

void TQuandelForm::lstGoodsListCalDblClick()
{
    deleteSelectedEntry(lstGoodsListCal);
}

void TQuandelForm::edtIFNum1KeyPress(QChar& Key)
{
    buildHiddenPages();
    m_countPage->edtIFNum1KeyPress(Key);
}

void TQuandelForm::edtRuleMoneyKeyPress(QChar& Key)
{
    buildHiddenPages();
    m_countPage->edtRuleMoneyKeyPress(Key);
}

void TQuandelForm::btnAddRuleClick()
{
    buildHiddenPages();
    m_countPage->btnAddRuleClick();
}

void TQuandelForm::lstRulesDblClick()
{
    deleteSelectedEntry(lstRules);
}

void TQuandelForm::edtCardSale1KeyPress(QChar& Key)
{
    buildHiddenPages();
    m_cardPage->edtCardSale1KeyPress(Key);
}

void TQuandelForm::edtRebateKeyPress(QChar& Key)
{
    buildHiddenPages();
    m_cardPage->edtRebateKeyPress(Key);
}

void TQuandelForm::btnAddCardSaleRuleClick()
{
    buildHiddenPages();
    m_cardPage->btnAddCardSaleRuleClick();
}

void TQuandelForm::lstCardSaleRuleDblClick()
{
    deleteSelectedEntry(lstCardSaleRule);
}

ListEditor& TQuandelForm::editor()
{
    buildHiddenPages();
    return *m_editor;
}

void TQuandelForm::deleteSelectedEntry(QListWidget* list)
{
    editor().deleteSelectedEntry(list);
}

void TQuandelForm::moveSelectedEntry(QListWidget* list, int step)
{
    editor().moveSelectedEntry(list, step);
}

bool TQuandelForm::undoListEdit()
{
    return editor().undoListEdit();
}

void TQuandelForm::editSelectedEntry(QListWidget* list)
{
    editor().editSelectedEntry(list);
}

void TQuandelForm::cancelEditing()
{
    editor().cancelEditing();
}

QListWidget* TQuandelForm::editedList() const
{
    return m_editor ? m_editor->editedList() : nullptr;
}

int TQuandelForm::editedRow() const
{
    return m_editor ? m_editor->editedRow() : -1;
}

bool TQuandelForm::applyMend(const ScriptChecks::Mend& mend)
{
    ListEditor& edits = editor();
    QListWidget* list = mend.part == InputPart::Rules       ? lstRules
                        : mend.part == InputPart::CardRules ? lstCardSaleRule
                                                            : nullptr;
    // The problems follow the lists a turn of the event loop later: the line must still be the one checked.
    return list && edits.replace(list, mend.row, mend.before, mend.after);
}

ScriptInputs TQuandelForm::scriptInputs() const
{
    ScriptInputs in;
    m_countPage->readInto(in);
    m_cardPage->readInto(in);
    return in;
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
    const QString path = ScriptFile::path(m_scriptFolder);
    try {
        // Errors refuse the write in writeChecked, all in one box; the changes and warnings are the
        // operator's call.
        const QList<ScriptChecks::Problem> problems = ScriptChecks::check(inputs, m_codePage);
        if (!ScriptChecks::hasErrors(problems) && !confirmReplacement(inputs, path, problems))
            return false;
        // The script it replaces goes into the history first; when it can't, nothing is replaced.
        const ScriptHistory history(path, m_historyLimit);
        m_mmoJT = ScriptFile::writeChecked(m_generator, inputs, path, m_codePage, {&history, {}, {}});
    } catch (...) {
        // Nothing may leave a Qt handler: the error box is shown here, and the window stays as it was.
        Controls::reportError();
        return false;
    }
    m_generated = inputs;
    setOpened(QFileInfo(path).fileName());
    showStatus({});
    if (historyWindow)
        historyWindow->refresh();
    // A staff table beside the script in force reads the one now in force.
    if (staffTable && staffTable->comparedPath() == path)
        staffTable->compareWith(path);
    scheduleTrial();
    platform::dialogs().messageBoxWithDetail(QStringLiteral("阶梯文件生成成功!"),
                                             QStringLiteral("已写入 ") + QDir::toNativeSeparators(path),
                                             caption(), platform::MB_ICONINFORMATION);
    return true;
}

bool TQuandelForm::confirmReplacement(const ScriptInputs& inputs, const QString& path,
                                      const QList<ScriptChecks::Problem>& problems)
{
    QString warnings;
    if (!problems.isEmpty()) {
        QStringList lines;
        for (const ScriptChecks::Problem& p : problems)
            lines << p.message;
        warnings = QStringLiteral("这些规则能生成脚本，但算出的提成可能和本意不同：\n") + lines.join(u'\n') +
                   QStringLiteral("\n\n");
    }
    const QStringList buttons{QStringLiteral("生成"), QStringLiteral("返回修改")};
    const QString name = QFileInfo(path).fileName();
    if (!QFileInfo::exists(path)) {
        // Nothing is replaced: only the warnings are asked about.
        return problems.isEmpty() ||
               platform::dialogs().ask(warnings + QStringLiteral("仍然生成阶梯文件吗？"), caption(), buttons,
                                       1, platform::MB_ICONWARNING) == 0;
    }
    bool caution = !problems.isEmpty();
    bool replaced = true; // whether the file changes: a file of the same rules is no version of its own
    QString text;
    try {
        const ScriptInputs old = ScriptInputsReader::fromFile(path, m_codePage);
        const SchemeChanges changes = SchemeChanges::between(old, inputs);
        if (changes.dropsEveryTier()) {
            caution = true;
            text = SchemeChanges::everyTierDropped() +
                   QStringLiteral("现行的“%1”有%2。\n\n").arg(name, SchemeChanges::tierCount(old));
        }
        text += QStringLiteral("和现行的“%1”相比：\n").arg(name) + changes.lines().join(u'\n') + u'\n';
        replaced = !changes.sameInputs();
    } catch (const platform::Error& e) {
        text =
            QStringLiteral("现行的“%1”不是阶梯生成器能打开的脚本，列不出改动：%2\n").arg(name, e.message());
    }
    const QString difference = staffDifference(inputs, path);
    if (!difference.isEmpty())
        text += difference + u'\n';
    if (replaced)
        text +=
            QStringLiteral("\n生成后，原来的“%1”存入“%2”文件夹。\n").arg(name, ScriptHistory::folderName());
    text += u'\n' + warnings +
            (caution ? QStringLiteral("仍然生成阶梯文件吗？") : QStringLiteral("生成阶梯文件吗？"));
    return platform::dialogs().ask(text, caption(), buttons, caution ? 1 : 0,
                                   caution ? platform::MB_ICONWARNING : platform::MB_ICONQUESTION) == 0;
}

QString TQuandelForm::staffDifference(const ScriptInputs& inputs, const QString& path) const
{
    if (!staffTable || !staffTable->figures())
        return {};
    try {
        const StaffScript now = StaffScript::fromInputs(inputs, m_codePage);
        const StaffScript old = StaffScript::fromFile(path, m_codePage);
        const StaffTable table = StaffTable::build(*staffTable->figures(), now, &old);
        for (const StaffTable::Column& c : table.columns()) {
            if (c.header != StaffTable::differenceHeader())
                continue;
            const Currency total = StaffTable::number(table.total(), c);
            const QString sign = total > Currency() ? QStringLiteral("+") : QString();
            return QStringLiteral("员工提成表的 %1 名员工：%2合计 %3 元（新提成减现行提成）")
                .arg(table.rows().size())
                .arg(StaffTable::differenceHeader(), sign + StaffTable::moneyText(total));
        }
    } catch (const platform::Error& e) {
        return QStringLiteral("员工提成表算不出差额：") + e.message();
    }
    return {};
}

void TQuandelForm::openScript()
{
    if (isModified() &&
        !settleChanges(QStringLiteral("规则已修改，尚未生成阶梯文件。\n打开前生成阶梯文件吗？")))
        return;
    const QString path =
        platform::dialogs().openFileName(QStringLiteral("打开阶梯"), ScriptFile::path(m_scriptFolder),
                                         QStringLiteral("阶梯文件 (*.txt);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    if (openFile(path))
        showStatus({});
}

bool TQuandelForm::openFile(const QString& path)
{
    ScriptInputs in;
    try {
        in = ScriptInputsReader::fromFile(path, m_codePage);
    } catch (const platform::Error& e) {
        platform::dialogs().messageBoxWithDetail(e.message(), QDir::toNativeSeparators(path), caption(),
                                                 platform::MB_ICONERROR);
        return false;
    } catch (...) {
        Controls::reportError();
        return false;
    }
    loadInputs(in);
    setOpened(QFileInfo(path).fileName());
    return true;
}

void TQuandelForm::openScriptInForce()
{
    reportingErrors([this] {
        const QString path = ScriptFile::path(m_scriptFolder);
        // What the operator began before the read isn't lost for it.
        if (!QFileInfo::exists(path) || isModified())
            return;
        try {
            loadInputs(ScriptInputsReader::fromFile(path, m_codePage));
        } catch (const platform::Error& e) {
            showStatus(QStringLiteral("没有打开现行的“%1”，窗口从空白开始，文件保持原样：%2")
                           .arg(QDir::toNativeSeparators(path), e.message()));
            return;
        }
        setOpened(QFileInfo(path).fileName());
    });
}

void TQuandelForm::showHistory()
{
    if (!historyWindow) {
        historyWindow = new HistoryWindow(ScriptHistory(ScriptFile::path(m_scriptFolder), m_historyLimit),
                                          m_codePage, this);
        historyWindow->setWindowFlag(Qt::Window);
        connect(historyWindow, &HistoryWindow::openRequested, this, &TQuandelForm::openVersion);
        connect(historyWindow, &HistoryWindow::compareRequested, this, &TQuandelForm::compareVersion);
    }
    historyWindow->refresh();
    historyWindow->show();
    historyWindow->raise();
    historyWindow->activateWindow();
}

void TQuandelForm::openVersion(const QString& path)
{
    reportingErrors([&] {
        if (isModified() &&
            !settleChanges(QStringLiteral("规则已修改，尚未生成阶梯文件。\n打开前生成阶梯文件吗？")))
            return;
        if (!openFile(path))
            return;
        showStatus(
            QStringLiteral("已打开历史版本“%1”：按“生成阶梯”可让它重新生效（现行的阶梯会先存入历史）。")
                .arg(QFileInfo(path).fileName()));
        raise();
        activateWindow();
    });
}

void TQuandelForm::compareVersion(const QString& path)
{
    reportingErrors([&] {
        buildHiddenPages();
        presentStaffTable();
        staffTable->compareWith(path);
    });
}

void TQuandelForm::setOpened(const QString& fileName)
{
    setWindowTitle(windowCaption() + QStringLiteral(" - ") + fileName);
}

void TQuandelForm::showStatus(const QString& text)
{
    if (!lblStatus) {
        if (text.isEmpty())
            return;
        // Made at the first use: most starts have nothing to say.
        lblStatus = named(new QLabel(this), "lblStatus");
        lblStatus->setTextFormat(Qt::PlainText);
        lblStatus->setWordWrap(true);
        lblStatus->setContentsMargins(8, 3, 8, 3);
        // A palette, not a style sheet, which would need a style of its own.
        lblStatus->setAutoFillBackground(true);
        QPalette notice = lblStatus->palette();
        notice.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xc2));
        notice.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
        lblStatus->setPalette(notice);
        lblStatus->hide();
        layout()->addWidget(lblStatus);
    }
    const bool was = !lblStatus->isHidden();
    const int before = was ? lblStatus->height() : 0;
    lblStatus->setText(text);
    lblStatus->setVisible(!text.isEmpty());
    // The window grows by the line and shrinks back: the pages keep their room.
    const int after = text.isEmpty() ? 0 : lblStatus->heightForWidth(width());
    if (after != before)
        resize(width(), height() - before + after);
}

void TQuandelForm::loadInputs(const ScriptInputs& in)
{
    editor().cancelEditing();
    m_countPage->load(in);
    m_cardPage->load(in);
    m_editor->clearHistory();
    // The fields held the tier of the rules before: a stray 加入规则 must add nothing.
    m_countPage->clearEntryFields();
    m_cardPage->clearEntryFields();
    // What was read is what the file holds: nothing to lose until it changes.
    m_generated = scriptInputs();
}

void TQuandelForm::showProblemEntry(InputPart part, int index)
{
    buildHiddenPages();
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
    if (QLineEdit* field = Controls::textFieldOf(target))
        field->selectAll();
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
    if (!m_editor)
        return; // the build refreshes
    const ScriptInputs in = scriptInputs();
    m_trialPage->refresh(in, m_generator);
    // The rule pages show the same problems, where they are made.
    m_countPage->showProblems(m_trialPage->result().problems);
    m_cardPage->showProblems(m_trialPage->result().problems);
    if (staffTable)
        staffTable->setInputs(in);
    showPreview();
}

void TQuandelForm::showPreview()
{
    if (m_editor && pgcMian->currentWidget() == tsTrial)
        m_trialPage->showPreview();
}
