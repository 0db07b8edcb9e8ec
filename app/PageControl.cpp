#include "app/PageControl.h"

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
