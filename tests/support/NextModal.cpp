/*
 * Answers modal dialogs from inside their own event loop: a call here only arms a timer and
 * returns, and the timer's slot acts once the code under test is blocked in exec(). The helpers
 * must therefore be called before the dialog opens. The print dialog helper builds on the polling
 * one, while the deadline runs a separate timer.
 */
#include "tests/support/NextModal.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace testsupport {

void onNextModal(std::function<void(QWidget*)> act)
{
    // A dialog already open at the call is remembered, so that only a different one counts as the
    // next.
    QWidget* const before = QApplication::activeModalWidget();
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, before, act = std::move(act), ticks = 0]() mutable {
                         QWidget* modal = QApplication::activeModalWidget();
                         const bool shown = modal && modal != before && modal->isVisible();
                         // 500 ticks of 10 ms make the five seconds; the 500th ends the wait
                         // without calling act.
                         if (!shown && ++ticks < 500)
                             return;
                         // Stopped before act runs: act may process events itself, as
                         // QTest::keyClick does, and a live timer would then call it again.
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

void answerNextPrintDialog(const QString& path, bool accept, PrintDialogSeen& seen)
{
    // seen is held by reference and filled later from the event loop, so it must outlive the wait.
    onNextModal([path, accept, &seen](QWidget* modal) {
        seen.title = modal->windowTitle();
        auto* printers = modal->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file = modal->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (printers && file) {
            printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
            file->setText(path);
            seen.fileChosen = true;
        }
        QTest::keyClick(modal, accept ? Qt::Key_Return : Qt::Key_Escape);
    });
}

} // namespace testsupport
