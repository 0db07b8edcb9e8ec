#pragma once

#include "rules/StaffTable.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

// The staff table as a Qt model: one row per member, then the total row; the sort role gives numbers as
// numbers.
class StaffTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows table in place of the one shown.
    void setTable(StaffTable table);
    // The table shown.
    const StaffTable& table() const { return m_table; }
    // Whether row is the total row.
    bool isTotal(int row) const { return row == int(m_table.rows().size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    StaffTable m_table;
    bool m_empty = true;
};

// Sorts the members by any column; the total row stays last in either order.
class StaffTableSorter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
