/*
 * Ends the program once its window has first painted, if the environment asks for it. An event
 * filter on the window sees the paint event and queues the printing and the exit on the
 * application object.
 */
#include "platform/FirstPaint.h"

#include <cstdio>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace platform {

namespace {

class FirstPaintWatch : public QObject {
public:
    // The window is the parent and so deletes the watch.
    FirstPaintWatch(QWidget* window, QString report) : QObject(window), m_report(std::move(report)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Further paints may arrive before the queued call runs; m_seen keeps the report from
        // being printed twice.
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Queued: the children paint and the window is flushed before the call runs.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [report = m_report] {
                    std::fprintf(stdout, "%s\n", report.toUtf8().constData());
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_report;
    bool m_seen = false;
};

} // namespace

const char* firstPaintVariable()
{
    return "QUANDEL_EXIT_ON_FIRST_PAINT";
}

void exitOnFirstPaint(QWidget* window, const QString& report)
{
    if (qEnvironmentVariableIsEmpty(firstPaintVariable()))
        return;
    window->installEventFilter(new FirstPaintWatch(window, report));
}

} // namespace platform
