#pragma once

#include <QTableView>

// A table view whose first columns stay in view while it scrolls sideways: a second view over its left
// edge shows them, sharing the model, the selection and the sort, and scrolling up and down with it (as
// Qt's frozen column example does it).
class FrozenTableView : public QTableView {
    Q_OBJECT
public:
    explicit FrozenTableView(QWidget* parent = nullptr);

    // Shows model in both views, with one selection.
    void setModel(QAbstractItemModel* model) override;
    // Keeps the first count columns in view; 0 lets every column scroll.
    void setFrozenColumns(int count);
    // How many columns stay in view.
    int frozenColumns() const { return m_count; }
    // The view over the left edge that shows them; hidden when none are frozen.
    QTableView* frozenView() const { return m_frozen; }
    // Scrolls index into view; a frozen column is always in view, so only the rows move for one.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;

private:
    // The frozen view's columns and place, after the model or the widths changed.
    void updateFrozen();
    int frozenWidth() const;
    // The frozen view sorts as this one does, without sorting anew.
    void syncSorting();

    QTableView* m_frozen;
    int m_count = 0;
};
