#include "app/StaffTableView.h"

#include "app/StaffTableModel.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "rules/StaffTableFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Runs a command of the view; what it throws is reported here, for nothing may leave a Qt handler.
template <typename Run> void reportingErrors(Run run) noexcept
{
    try {
        run();
    } catch (...) {
        platform::reportException(std::current_exception());
    }
}

} // namespace

StaffTableView::StaffTableView(int codePage, QString scriptPath, QWidget* parent)
    : QWidget(parent), m_codePage(codePage), m_scriptPath(std::move(scriptPath)), m_comparePath(m_scriptPath)
{
    setObjectName(QStringLiteral("StaffTableView"));
    setWindowTitle(QStringLiteral("员工提成表"));
    btnImport = new QPushButton(QStringLiteral("导入员工数字…"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnCompare = new QPushButton(QStringLiteral("对比现行阶梯"), this);
    btnCompare->setObjectName(QStringLiteral("btnCompare"));
    btnCompare->setCheckable(true);
    btnCompare->setToolTip(QStringLiteral("把现行的“阶梯.txt”算出的提成放在旁边：现行提成、新提成和差额"));
    btnExport = new QPushButton(QStringLiteral("导出结果…"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    lblStatus = new QLabel(
        QStringLiteral("导入员工数字（CSV：第1行是列名，如 工号、姓名、足疗|次数、售卡|业绩）"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setWordWrap(true);

    m_model = new StaffTableModel(this);
    m_sorter = new StaffTableSorter(this);
    m_sorter->setSourceModel(m_model);
    m_sorter->setSortRole(Qt::UserRole);
    m_sorter->setSortLocaleAware(true);
    tblStaff = new QTableView(this);
    tblStaff->setObjectName(QStringLiteral("tblStaff"));
    tblStaff->setModel(m_sorter);
    tblStaff->setSortingEnabled(true);
    tblStaff->sortByColumn(-1, Qt::AscendingOrder); // file order until a header is clicked
    tblStaff->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblStaff->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblStaff->setWordWrap(false);
    tblStaff->horizontalHeader()->setDefaultSectionSize(96);
    tblStaff->verticalHeader()->setDefaultSectionSize(22);
    tblStaff->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnImport);
    buttons->addWidget(btnCompare);
    buttons->addWidget(btnExport);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(lblStatus);
    layout->addWidget(tblStaff, 1);
    resize(900, 520);

    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(kPauseMs);
    connect(m_pause, &QTimer::timeout, this, [this] { reportingErrors([this] { recalculate(); }); });
    connect(btnImport, &QPushButton::clicked, this, &StaffTableView::importFigures);
    connect(btnCompare, &QPushButton::clicked, this, &StaffTableView::setComparing);
    connect(btnExport, &QPushButton::clicked, this, &StaffTableView::exportTable);
    updateButtons();
}

void StaffTableView::setInputs(const ScriptInputs& in)
{
    reportingErrors([&] {
        if (in == m_inputs && m_current)
            return;
        m_inputs = in;
        if (!m_figures)
            return;
        if (!isVisible()) {
            m_current = false; // caught up when shown: the rules' pages don't pay for a hidden table
            return;
        }
        if (m_figures->rows.size() <= kLiveRows) {
            recalculate();
            return;
        }
        m_current = false;
        showStatus(QStringLiteral("数字未更新：停止修改规则后重算……"), false);
        m_pause->start();
    });
}

bool StaffTableView::recalculate()
{
    m_pause->stop();
    if (!m_figures)
        return true;
    try {
        const StaffScript now = StaffScript::fromInputs(m_inputs, m_codePage);
        showTable(StaffTable::build(*m_figures, now, m_old ? &*m_old : nullptr));
        return true;
    } catch (const platform::Error& e) {
        m_current = false;
        showStatus(QStringLiteral("数字未更新：") + e.message(), true);
        updateButtons();
        return false;
    }
}

void StaffTableView::showTable(StaffTable table)
{
    const QString summary = table.summary();
    const bool sameColumns = table.columns().size() == m_model->table().columns().size();
    m_model->setTable(std::move(table));
    if (!sameColumns)
        tblStaff->resizeColumnsToContents();
    m_current = true;
    showStatus(QDir::toNativeSeparators(m_figuresPath) + QStringLiteral("：") + summary, false);
    updateButtons();
}

void StaffTableView::importFigures()
{
    reportingErrors([this] {
        const QString path = platform::dialogs().openFileName(
            QStringLiteral("导入员工数字"), m_figuresPath.isEmpty() ? QDir::homePath() : m_figuresPath,
            QStringLiteral("CSV 文件 (*.csv *.txt);;所有文件 (*)"));
        if (path.isEmpty())
            return;
        m_pause->stop();
        StaffTable table;
        try {
            StaffFigures figures = StaffFigures::fromFile(path, m_codePage);
            // The file is refused whole when the rules can't run on it: the earlier table stays.
            const StaffScript now = StaffScript::fromInputs(m_inputs, m_codePage);
            table = StaffTable::build(figures, now, m_old ? &*m_old : nullptr);
            m_figures = std::move(figures);
            m_figuresPath = path;
        } catch (const platform::Error& e) {
            platform::dialogs().messageBoxWithDetail(e.message(), QDir::toNativeSeparators(path),
                                                     platform::promptCaption(), platform::MB_ICONERROR);
            return;
        }
        m_model->setTable({}); // another file's columns: sized anew, in file order
        tblStaff->sortByColumn(-1, Qt::AscendingOrder);
        showTable(std::move(table));
    });
}

void StaffTableView::setComparing(bool on)
{
    reportingErrors([&] {
        if (on) {
            try {
                m_old = StaffScript::fromFile(m_comparePath, m_codePage);
            } catch (const platform::Error& e) {
                m_old.reset();
                btnCompare->setChecked(false);
                platform::dialogs().messageBoxWithDetail((m_comparePath == m_scriptPath
                                                              ? QStringLiteral("现行阶梯不能对比：")
                                                              : QStringLiteral("这一版阶梯不能对比：")) +
                                                             e.message(),
                                                         QDir::toNativeSeparators(m_comparePath),
                                                         platform::promptCaption(), platform::MB_ICONERROR);
                m_comparePath = m_scriptPath;
                setWindowTitle(QStringLiteral("员工提成表"));
                return;
            }
        } else {
            m_old.reset();
            m_comparePath = m_scriptPath;
            setWindowTitle(QStringLiteral("员工提成表"));
        }
        btnCompare->setChecked(on);
        recalculate();
    });
}

void StaffTableView::compareWith(const QString& path)
{
    reportingErrors([&] {
        m_comparePath = path;
        // The columns say 现行提成: the title says which rules stand there instead.
        setWindowTitle(QStringLiteral("员工提成表 - 对比 ") + QFileInfo(path).fileName());
        setComparing(true);
    });
}

void StaffTableView::exportTable()
{
    reportingErrors([this] {
        if (!m_current && !recalculate()) {
            platform::dialogs().messageBox(lblStatus->text(), platform::promptCaption(),
                                           platform::MB_ICONERROR);
            return;
        }
        const QFileInfo figures(m_figuresPath);
        const QString start =
            figures.dir().filePath(figures.completeBaseName() + QStringLiteral("-提成.xlsx"));
        QString path = platform::dialogs().saveFileName(
            QStringLiteral("导出结果"), start, QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"));
        if (path.isEmpty())
            return;
        if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) &&
            !path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
            path += QStringLiteral(".xlsx");
        try {
            StaffTableFile::write(m_model->table(), path);
        } catch (const platform::Error& e) {
            platform::dialogs().messageBoxWithDetail(e.message(), QDir::toNativeSeparators(path),
                                                     platform::promptCaption(), platform::MB_ICONERROR);
            return;
        }
        platform::dialogs().messageBox(QStringLiteral("已导出 ") + QDir::toNativeSeparators(path),
                                       platform::promptCaption(), platform::MB_ICONINFORMATION);
    });
}

void StaffTableView::present()
{
    show();
    raise();
    activateWindow();
}

void StaffTableView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_current)
        reportingErrors([this] { recalculate(); });
}

void StaffTableView::showStatus(const QString& text, bool error)
{
    lblStatus->setText(text);
    lblStatus->setStyleSheet(error ? QStringLiteral("color: #b00000;") : QString());
}

void StaffTableView::updateButtons()
{
    btnExport->setEnabled(m_figures.has_value() && m_model->rowCount() > 0);
}
