#include "app/StaffTableModel.h"

#include <QFont>

void StaffTableModel::setTable(StaffTable table)
{
    beginResetModel();
    m_table = std::move(table);
    m_empty = false;
    endResetModel();
}

int StaffTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_empty ? 0 : int(m_table.rows().size()) + 1;
}

int StaffTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_table.columns().size());
}

QVariant StaffTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const StaffTable::Row& row = isTotal(index.row()) ? m_table.total() : m_table.rows()[index.row()];
    const StaffTable::Column& column = m_table.columns()[index.column()];
    const bool number = column.kind != StaffTable::Kind::Text;
    switch (role) {
    case Qt::DisplayRole:
        return m_table.cellText(row, column);
    case Qt::ToolTipRole: {
        // The tiers' and the arithmetic's words in full, a part a line: a column can't show them whole.
        QString text = m_table.cellText(row, column);
        if (!number)
            text.replace(u'；', QStringLiteral("；\n"));
        return text;
    }
    case Qt::UserRole: // the sort key
        return number ? QVariant(qlonglong(StaffTable::number(row, column).raw()))
                      : QVariant(row.texts[column.slot]);
    case Qt::TextAlignmentRole:
        return number ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case Qt::FontRole:
        if (isTotal(index.row())) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant StaffTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return {};
    if (orientation == Qt::Horizontal)
        return section < columnCount() ? QVariant(m_table.columns()[section].header) : QVariant();
    if (section >= rowCount())
        return {};
    // The row as Excel showed it in the file, so a disputed figure is found there.
    return isTotal(section) ? QVariant(StaffTable::totalLabel())
                            : QVariant(m_table.rows()[section].rowNumber);
}

bool StaffTableSorter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto* model = static_cast<const StaffTableModel*>(sourceModel());
    // The view reverses the order for a descending sort: the total row must then count as least.
    const bool descending = sortOrder() == Qt::DescendingOrder;
    if (model->isTotal(left.row()))
        return descending;
    if (model->isTotal(right.row()))
        return !descending;
    return QSortFilterProxyModel::lessThan(left, right);
}
