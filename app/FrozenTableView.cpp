#include "app/FrozenTableView.h"

#include <QHeaderView>
#include <QScrollBar>

FrozenTableView::FrozenTableView(QWidget* parent) : QTableView(parent), m_frozen(new QTableView(this))
{
    m_frozen->setObjectName(QStringLiteral("frozenColumns"));
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->verticalHeader()->hide();
    m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollMode(ScrollPerPixel);
    m_frozen->setEditTriggers(NoEditTriggers);
    m_frozen->setWordWrap(false);
    // A line on its right edge marks where the scrolling part begins.
    m_frozen->setStyleSheet(
        QStringLiteral("QTableView { border: none; border-right: 1px solid palette(mid); }"));
    m_frozen->hide();
    setVerticalScrollMode(ScrollPerPixel);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section < m_count) {
            m_frozen->setColumnWidth(section, size);
            updateFrozen();
        }
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) { m_frozen->setRowHeight(section, size); });
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // One sort for both: a click on either header sorts, and both show it.
    connect(m_frozen->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) {
                if (horizontalHeader()->sortIndicatorSection() != section ||
                    horizontalHeader()->sortIndicatorOrder() != order)
                    sortByColumn(section, order);
            });
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) {
                QHeaderView* h = m_frozen->horizontalHeader();
                if (h->sortIndicatorSection() != section || h->sortIndicatorOrder() != order) {
                    const QSignalBlocker blocker(h);
                    h->setSortIndicator(section, order);
                }
            });
}

void FrozenTableView::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    m_frozen->setModel(model);
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->setSelectionBehavior(selectionBehavior());
    syncSorting();
    m_frozen->horizontalHeader()->setSectionsClickable(true);
    m_frozen->horizontalHeader()->setSortIndicatorShown(true);
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &FrozenTableView::updateFrozen,
                Qt::QueuedConnection);
        connect(model, &QAbstractItemModel::columnsInserted, this, &FrozenTableView::updateFrozen,
                Qt::QueuedConnection);
    }
    updateFrozen();
}

void FrozenTableView::setFrozenColumns(int count)
{
    m_count = count;
    updateFrozen();
}

void FrozenTableView::syncSorting()
{
    if (m_frozen->isSortingEnabled() == isSortingEnabled())
        return;
    // Turning sorting on sorts by the header's indicator: the frozen header takes this one's first, so that
    // the order shown (file order until a header is clicked) stays.
    {
        const QSignalBlocker blocker(m_frozen->horizontalHeader());
        m_frozen->horizontalHeader()->setSortIndicator(horizontalHeader()->sortIndicatorSection(),
                                                       horizontalHeader()->sortIndicatorOrder());
    }
    m_frozen->setSortingEnabled(isSortingEnabled());
}

int FrozenTableView::frozenWidth() const
{
    int width = 0;
    for (int c = 0; c < m_count && model() && c < model()->columnCount(); ++c)
        width += columnWidth(c);
    return width;
}

void FrozenTableView::updateFrozen()
{
    const int columns = model() ? model()->columnCount() : 0;
    const int count = std::min(m_count, columns);
    if (count <= 0) {
        m_frozen->hide();
        return;
    }
    syncSorting();
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    for (int c = 0; c < columns; ++c) {
        m_frozen->setColumnHidden(c, c >= count);
        if (c < count)
            m_frozen->setColumnWidth(c, columnWidth(c));
    }
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    m_frozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), frozenWidth(),
                          viewport()->height() + horizontalHeader()->height());
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    m_frozen->show();
    m_frozen->raise();
}

void FrozenTableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    updateFrozen();
}

void FrozenTableView::updateGeometries()
{
    QTableView::updateGeometries();
    if (m_frozen->isVisible())
        m_frozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), frozenWidth(),
                              viewport()->height() + horizontalHeader()->height());
}

QModelIndex FrozenTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    // Moving left onto a cell behind the frozen columns scrolls it out from under them.
    if (cursorAction == MoveLeft && current.column() >= m_count && m_count > 0 &&
        visualRect(current).topLeft().x() < frozenWidth()) {
        const int newValue =
            horizontalScrollBar()->value() + visualRect(current).topLeft().x() - frozenWidth();
        horizontalScrollBar()->setValue(newValue);
    }
    return current;
}

void FrozenTableView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (index.column() >= m_count || m_count == 0) {
        QTableView::scrollTo(index, hint);
        return;
    }
    // The row alone: the column stays where it is seen, over the left edge.
    const int horizontal = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(horizontal);
}
