/*
 * Shows two page controls with the same tabs and size, one painting as PageControl does and the
 * other through QTabWidget::paintEvent, and compares what the two grab as images.
 */
#include "app/PageControl.h"

#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

// The page control with the tab widget's own painting: what it must look like.
class TabWidgetPainted : public PageControl {
public:
    using PageControl::PageControl;

protected:
    // Goes past PageControl's own paintEvent straight to the tab widget's, so the two windows
    // differ in nothing but how the frame is painted.
    void paintEvent(QPaintEvent* event) override { QTabWidget::paintEvent(event); }
};

} // namespace

class PageControlTest : public QObject {
    Q_OBJECT

private slots:
    void frameAsTheTabWidgetPaintsIt_data();
    void frameAsTheTabWidgetPaintsIt();
};

void PageControlTest::frameAsTheTabWidgetPaintsIt_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("the window's") << QSize(665, 645);
    QTest::newRow("shorter than a band") << QSize(300, 100);
    // The height is 120, of which 55 is the tab height given to both constructors.
    QTest::newRow("a band and a row") << QSize(300, 55 + 64 + 1);
}

// Painted in bands, pixel for pixel the same.
void PageControlTest::frameAsTheTabWidgetPaintsIt()
{
    QFETCH(QSize, size);
    PageControl banded(QSize(120, 55), nullptr);
    TabWidgetPainted whole(QSize(120, 55), nullptr);
    for (PageControl* pages : {&banded, static_cast<PageControl*>(&whole)}) {
        pages->addTab(new QLabel(QStringLiteral("钟数")), QStringLiteral("钟数阶梯规则"));
        pages->addTab(new QWidget, QStringLiteral("试算"));
        pages->resize(size);
        pages->show();
        // Both windows must be on the screen before either is grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(pages));
    }
    const QImage expected = whole.grab().toImage();
    QCOMPARE(banded.grab().toImage(), expected);
}

QTEST_MAIN(PageControlTest)
#include "PageControlTest.moc"
