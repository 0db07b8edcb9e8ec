#include "app/PageControl.h"

#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

namespace {

class FixedTabBar : public QTabBar {
public:
    explicit FixedTabBar(QSize tabSize) : m_tabSize(tabSize) {}

protected:
    QSize tabSizeHint(int) const override { return m_tabSize; }
    QSize minimumTabSizeHint(int) const override { return m_tabSize; }

private:
    QSize m_tabSize;
};

} // namespace

PageControl::PageControl(QSize tabSize, QWidget* parent) : QTabWidget(parent)
{
    setTabBar(new FixedTabBar(tabSize));
}

void PageControl::paintEvent(QPaintEvent* event)
{
    if (documentMode()) // no frame
        return QTabWidget::paintEvent(event);
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
    // Qt's raster engine hands a fill of more than 96 rows to its thread pool and waits for it to finish:
    // the frame's tall edges made some fifty such trips to another thread at the window's first paint,
    // which took longer than the painting. Band by band, the frame is painted here.
    constexpr int kBand = 64;
    QStylePainter painter(this);
    for (int top = option.rect.top(); top <= option.rect.bottom(); top += kBand) {
        painter.setClipRect(QRect(option.rect.left(), top, option.rect.width(), kBand));
        painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
    }
}
