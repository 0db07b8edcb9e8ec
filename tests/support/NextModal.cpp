#include "tests/support/NextModal.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace testsupport {

void onNextModal(std::function<void(QWidget*)> act)
{
    QWidget* const before = QApplication::activeModalWidget();
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, before, act = std::move(act), ticks = 0]() mutable {
                         QWidget* modal = QApplication::activeModalWidget();
                         const bool shown = modal && modal != before && modal->isVisible();
                         if (!shown && ++ticks < 500)
                             return;
                         timer->stop();
                         timer->deleteLater();
                         if (shown)
                             act(modal);
                     });
    timer->start();
}

} // namespace testsupport
