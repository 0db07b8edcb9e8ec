#include "app/HistoryWindow.h"

#include "platform/Application.h"
#include "platform/Error.h"
#include "rules/SchemeChanges.h"
#include "rules/ScriptInputsReader.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

enum Column { WhenColumn, TiersColumn, ChangesColumn };

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setToolTip(text);
    return item;
}

} // namespace

HistoryWindow::HistoryWindow(ScriptHistory history, int codePage, QWidget* parent)
    : QWidget(parent), m_history(std::move(history)), m_codePage(codePage)
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("历史阶梯"));
    lblFolder = new QLabel(this);
    lblFolder->setObjectName(QStringLiteral("lblFolder"));
    lblFolder->setTextFormat(Qt::PlainText);
    lblFolder->setWordWrap(true);
    tblVersions = new QTableWidget(0, 3, this);
    tblVersions->setObjectName(QStringLiteral("tblVersions"));
    tblVersions->setHorizontalHeaderLabels(
        {QStringLiteral("替换时间"), QStringLiteral("档数"), QStringLiteral("与上一版相比")});
    tblVersions->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblVersions->setSelectionMode(QAbstractItemView::SingleSelection);
    tblVersions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblVersions->setWordWrap(true);
    tblVersions->verticalHeader()->hide();
    tblVersions->horizontalHeader()->setStretchLastSection(true);
    tblVersions->setColumnWidth(WhenColumn, 150);
    tblVersions->setColumnWidth(TiersColumn, 190);
    btnOpen = new QPushButton(QStringLiteral("打开"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setToolTip(QStringLiteral("把这一版的规则读进窗口；按“生成阶梯”才让它重新生效"));
    btnCompare = new QPushButton(QStringLiteral("对比"), this);
    btnCompare->setObjectName(QStringLiteral("btnCompare"));
    btnCompare->setToolTip(QStringLiteral("员工提成表：这一版算出的提成放在窗口里的规则旁边"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnCompare);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblFolder);
    layout->addWidget(tblVersions, 1);
    layout->addLayout(buttons);
    resize(820, 420);

    connect(tblVersions, &QTableWidget::itemSelectionChanged, this, &HistoryWindow::updateButtons);
    connect(tblVersions, &QTableWidget::cellDoubleClicked, this, &HistoryWindow::requestOpen);
    connect(btnOpen, &QPushButton::clicked, this, &HistoryWindow::requestOpen);
    connect(btnCompare, &QPushButton::clicked, this, [this] {
        if (const int row = selectedRow(); row >= 0)
            emit compareRequested(m_rows[row].path);
    });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    tblVersions->installEventFilter(this);
    updateButtons();
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tblVersions && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            requestOpen();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryWindow::refresh()
{
    try {
        const int selected = selectedRow();
        const QString selectedPath = selected >= 0 ? m_rows[selected].path : QString();
        m_rows.clear();
        const auto read = [this](Row& row) {
            try {
                row.inputs = ScriptInputsReader::fromFile(row.path, m_codePage);
            } catch (const platform::Error& e) {
                row.notOpened = e.message();
            }
        };
        if (QFileInfo::exists(m_history.scriptPath())) {
            Row row{m_history.scriptPath(), true, {}, {}, {}};
            read(row);
            m_rows << row;
        }
        for (const ScriptHistory::Version& v : m_history.versions()) {
            Row row{v.path, false, v.replaced, {}, {}};
            read(row);
            m_rows << row;
        }

        lblFolder->setText(QStringLiteral("%1：生成阶梯替换现行的阶梯之前，先把它存在这里；%2。")
                               .arg(QDir::toNativeSeparators(m_history.folder()),
                                    m_history.limit() > 0
                                        ? QStringLiteral("只保留最新的 %1 版").arg(m_history.limit())
                                        : QStringLiteral("每一版都保留")));
        tblVersions->clearContents();
        tblVersions->setRowCount(int(m_rows.size()));
        int reselect = -1;
        for (int i = 0; i < m_rows.size(); ++i) {
            const Row& r = m_rows[i];
            const QString when = r.inForce ? QStringLiteral("现行（%1）").arg(QFileInfo(r.path).fileName())
                                           : r.replaced.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            QString tiers =
                r.inputs ? SchemeChanges::tierCount(*r.inputs) : QStringLiteral("不是生成器写出的");
            QString changes;
            if (i + 1 >= m_rows.size())
                changes = QStringLiteral("（最早保存的一版）");
            else if (!r.inputs)
                changes = QStringLiteral("不是阶梯生成器写出的，不能打开，只能对比：") + r.notOpened;
            else if (!m_rows[i + 1].inputs)
                changes = QStringLiteral("上一版不是阶梯生成器写出的，列不出改动");
            else
                changes = SchemeChanges::between(*m_rows[i + 1].inputs, *r.inputs).lines().join(u'\n');
            tblVersions->setItem(i, WhenColumn, cell(when));
            tblVersions->setItem(i, TiersColumn, cell(tiers));
            tblVersions->setItem(i, ChangesColumn, cell(changes));
            if (r.path == selectedPath)
                reselect = i;
        }
        tblVersions->resizeRowsToContents();
        if (reselect < 0 && !m_rows.isEmpty())
            reselect = 0;
        if (reselect >= 0)
            tblVersions->selectRow(reselect);
        updateButtons();
    } catch (...) {
        platform::reportException(std::current_exception());
    }
}

int HistoryWindow::selectedRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = tblVersions->selectedRanges();
    if (ranges.isEmpty())
        return -1;
    const int row = ranges.first().topRow();
    return row < m_rows.size() ? row : -1;
}

void HistoryWindow::updateButtons()
{
    const int row = selectedRow();
    btnCompare->setEnabled(row >= 0);
    btnOpen->setEnabled(row >= 0 && m_rows[row].inputs.has_value());
}

void HistoryWindow::requestOpen()
{
    const int row = selectedRow();
    if (row >= 0 && m_rows[row].inputs)
        emit openRequested(m_rows[row].path);
}
