#include "app/StaffTableView.h"

#include "app/FrozenTableView.h"
#include "app/PayslipPrinter.h"
#include "app/PrintModule.h"
#include "app/StaffTableModel.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "rules/StaffTableFile.h"

#include <memory>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPagedPaintDevice>
#include <QPushButton>
#include <QStyle>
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
    : QWidget(parent), m_codePage(codePage), m_scriptPath(std::move(scriptPath))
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
    btnSlips = new QPushButton(QStringLiteral("明细单…"), this);
    btnSlips->setObjectName(QStringLiteral("btnSlips"));
    btnSlips->setToolTip(QStringLiteral("每名员工一张提成明细单：打印，存为一个PDF，或每人一个PDF"));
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
    tblStaff = new FrozenTableView(this);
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
    buttons->addWidget(btnSlips);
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
    connect(btnSlips, &QPushButton::clicked, this, &StaffTableView::makeSlips);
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
    layColumns(!sameColumns);
    m_current = true;
    showStatus(QDir::toNativeSeparators(m_figuresPath) + QStringLiteral("：") + summary, false);
    updateButtons();
}

void StaffTableView::layColumns(bool newColumns)
{
    const StaffTable& t = m_model->table();
    const QList<StaffTable::Column>& columns = t.columns();
    QHeaderView* header = tblStaff->horizontalHeader();
    // Long words (the tiers, the arithmetic) get a third of a wide window at most; hover shows them whole.
    constexpr int kLongest = 340, kIdentifying = 160;
    if (newColumns) {
        tblStaff->resizeColumnsToContents();
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c].kind == StaffTable::Kind::Text)
                tblStaff->setColumnWidth(
                    c, std::min(tblStaff->columnWidth(c), columns[c].identifying ? kIdentifying : kLongest));
    }
    // A number cut short ("-2000…") is a wrong number: its column grows to the widest, the total's too.
    QFont bold = tblStaff->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int padding = 2 * tblStaff->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 12;
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].kind == StaffTable::Kind::Text)
            continue;
        // The figures change only with the file; a commission's text is longest at its extremes.
        QString widest = t.cellText(t.total(), columns[c]);
        const auto wider = [&](const QString& text) {
            if (text.size() > widest.size())
                widest = text;
        };
        if (columns[c].kind == StaffTable::Kind::Money) {
            std::int64_t least = 0, most = 0;
            for (const StaffTable::Row& row : t.rows()) {
                least = std::min(least, StaffTable::number(row, columns[c]).raw());
                most = std::max(most, StaffTable::number(row, columns[c]).raw());
            }
            wider(StaffTable::moneyText(Currency::fromRaw(least)));
            wider(StaffTable::moneyText(Currency::fromRaw(most)));
        } else if (newColumns) {
            for (const StaffTable::Row& row : t.rows())
                wider(t.cellText(row, columns[c]));
        }
        const int needed = std::max(metrics.horizontalAdvance(widest) + padding, header->sectionSizeHint(c));
        if (tblStaff->columnWidth(c) < needed)
            tblStaff->setColumnWidth(c, needed);
    }
    int identifying = 0;
    while (identifying < columns.size() && columns[identifying].identifying)
        ++identifying;
    tblStaff->setFrozenColumns(identifying);
}

void StaffTableView::importFigures()
{
    reportingErrors([this] {
        const QString path = platform::dialogs().openFileName(
            QStringLiteral("导入员工数字"), m_figuresPath.isEmpty() ? QDir::homePath() : m_figuresPath,
            QStringLiteral("员工数字 (*.csv *.xlsx *.txt);;Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv "
                           "*.txt);;所有文件 (*)"));
        if (path.isEmpty())
            return;
        // A workbook of several sheets: the operator says which.
        QString sheet;
        if (const QStringList sheets = StaffFigures::sheetsOf(path); sheets.size() > 1) {
            if (sheets.size() <= kSheetButtons) {
                const int chosen = platform::dialogs().ask(
                    QStringLiteral("这个工作簿有 %1 个工作表：读哪一个？").arg(sheets.size()),
                    QStringLiteral("导入员工数字"), sheets + QStringList{QStringLiteral("取消")}, 0,
                    platform::MB_ICONQUESTION);
                if (chosen < 0 || chosen >= sheets.size())
                    return;
                sheet = sheets[chosen];
            } else {
                sheet = sheets.first();
                if (!platform::dialogs().inputQuery(
                        QStringLiteral("导入员工数字"),
                        QStringLiteral("读哪一个工作表？（%1）").arg(sheets.join(QStringLiteral("、"))),
                        sheet))
                    return;
            }
        }
        m_pause->stop();
        StaffTable table;
        try {
            StaffFigures figures = StaffFigures::fromFile(path, m_codePage, sheet.trimmed());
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
    if (on) {
        compareWith(m_scriptPath);
        return;
    }
    reportingErrors([&] {
        m_old.reset();
        m_comparedPath.clear();
        setWindowTitle(QStringLiteral("员工提成表"));
        btnCompare->setChecked(false);
        recalculate();
    });
}

void StaffTableView::compareWith(const QString& scriptPath)
{
    reportingErrors([&] {
        const bool inForce = scriptPath == m_scriptPath;
        try {
            m_old = StaffScript::fromFile(scriptPath, m_codePage);
        } catch (const platform::Error& e) {
            m_old.reset();
            m_comparedPath.clear();
            setWindowTitle(QStringLiteral("员工提成表"));
            btnCompare->setChecked(false);
            platform::dialogs().messageBoxWithDetail(
                (inForce ? QStringLiteral("现行阶梯不能对比：") : QStringLiteral("这一版阶梯不能对比：")) +
                    e.message(),
                QDir::toNativeSeparators(scriptPath), platform::promptCaption(), platform::MB_ICONERROR);
            return;
        }
        m_comparedPath = scriptPath;
        // The columns say 现行提成: the title says which rules stand there instead.
        setWindowTitle(inForce ? QStringLiteral("员工提成表")
                               : QStringLiteral("员工提成表 - 对比 ") + QFileInfo(scriptPath).fileName());
        btnCompare->setChecked(true);
        recalculate();
    });
}

QList<int> StaffTableView::shownOrder() const
{
    QList<int> order;
    order.reserve(m_model->rowCount());
    for (int r = 0; r < m_sorter->rowCount(); ++r) {
        const int source = m_sorter->mapToSource(m_sorter->index(r, 0)).row();
        if (!m_model->isTotal(source))
            order << source;
    }
    return order;
}

bool StaffTableView::readyToExport()
{
    if (m_current || recalculate())
        return true;
    platform::dialogs().messageBox(lblStatus->text(), platform::promptCaption(), platform::MB_ICONERROR);
    return false;
}

void StaffTableView::makeSlips()
{
    reportingErrors([this] {
        if (!readyToExport())
            return;
        if (m_model->table().rows().isEmpty()) {
            platform::dialogs().messageBox(QStringLiteral("表里没有员工，没有明细单可出。"),
                                           platform::promptCaption(), platform::MB_ICONINFORMATION);
            return;
        }
        const int how = platform::dialogs().ask(
            QStringLiteral("每名员工一张提成明细单（%1 张）：").arg(m_model->table().rows().size()),
            QStringLiteral("提成明细单"),
            {QStringLiteral("打印…"), QStringLiteral("存为一个PDF…"), QStringLiteral("每人一个PDF…"),
             QStringLiteral("取消")},
            0, platform::MB_ICONQUESTION);
        if (how < 0 || how > 2)
            return;
        const QDate today = QDate::currentDate();
        QString title = QStringLiteral("%1年%2月 提成明细").arg(today.year()).arg(today.month());
        if (!platform::dialogs().inputQuery(QStringLiteral("提成明细单"), QStringLiteral("明细单的标题："),
                                            title))
            return;
        const QList<Payslip> slips = Payslip::of(m_model->table(), title.trimmed(), shownOrder());
        const QFileInfo figures(m_figuresPath);
        try {
            if (how == 0) {
                const std::unique_ptr<QPagedPaintDevice> printer = PrintModule::choosePrinter(
                    this, QStringLiteral("打印提成明细单"), title, PayslipPrinter::pageLayout());
                if (!printer)
                    return;
                PayslipPrinter::render(slips, *printer);
                if (PrintModule::failed(*printer))
                    throw platform::Error(QStringLiteral("打印提成明细单失败：打印机报告了错误。"));
            } else if (how == 1) {
                QString path = platform::dialogs().saveFileName(
                    QStringLiteral("提成明细单存为PDF"),
                    figures.dir().filePath(figures.completeBaseName() + QStringLiteral("-明细单.pdf")),
                    QStringLiteral("PDF 文件 (*.pdf)"));
                if (path.isEmpty())
                    return;
                if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
                    path += QStringLiteral(".pdf");
                PayslipPrinter::exportPdf(slips, path);
                platform::dialogs().messageBox(QStringLiteral("已存为 ") + QDir::toNativeSeparators(path),
                                               platform::promptCaption(), platform::MB_ICONINFORMATION);
            } else {
                const QString folder = platform::dialogs().folderName(
                    QStringLiteral("每人一个PDF：选一个文件夹"), figures.dir().path());
                if (folder.isEmpty())
                    return;
                const QStringList written = PayslipPrinter::exportFolder(slips, folder);
                platform::dialogs().messageBox(QStringLiteral("已写出 %1 个PDF（每人一个）到 %2")
                                                   .arg(written.size())
                                                   .arg(QDir::toNativeSeparators(folder)),
                                               platform::promptCaption(), platform::MB_ICONINFORMATION);
            }
        } catch (const platform::Error& e) {
            platform::dialogs().messageBox(e.message(), platform::promptCaption(), platform::MB_ICONERROR);
        }
    });
}

void StaffTableView::exportTable()
{
    reportingErrors([this] {
        if (!readyToExport())
            return;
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
            StaffTableFile::write(m_model->table(), path, shownOrder());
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
    btnSlips->setEnabled(btnExport->isEnabled());
}
