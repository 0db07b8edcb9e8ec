/*
 * Both helpers look for modal dialogs from Qt timers, because a dialog's exec() blocks its caller
 * while its event loop still delivers time-outs. onNextModal() polls and hands over one dialog;
 * ModalDeadline fires once.
 */
#include "tests/support/NextModal.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace testsupport {

void onNextModal(std::function<void(QWidget*)> act)
{
    // A dialog already open at the time of the call doesn't count as the next one.
    QWidget* const before = QApplication::activeModalWidget();
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, before, act = std::move(act), ticks = 0]() mutable {
                         QWidget* modal = QApplication::activeModalWidget();
                         const bool shown = modal && modal != before && modal->isVisible();
                         if (!shown && ++ticks < 500)
                             return;
                         // Stopped before act runs: act may enter an event loop of its own, where
                         // another tick would call it again.
                         timer->stop();
                         timer->deleteLater();
                         if (shown)
                             act(modal);
                     });
    timer->start();
}

ModalDeadline::ModalDeadline(std::chrono::milliseconds deadline)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        // Innermost first: an outer dialog's exec() returns only after the ones above it have closed.
        while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            stuck.append(dialog->windowTitle());
            dialog->reject();
        }
    });
    m_timer.start(deadline);
}

} // namespace testsupport
