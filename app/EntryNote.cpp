#include "app/EntryNote.h"

#include <algorithm>
#include <QEvent>
#include <QTimer>

namespace {

constexpr int kShownMs = 5000;

} // namespace

EntryNote::EntryNote(QWidget* window) : QLabel(window), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("entryNote"));
    setTextFormat(Qt::PlainText);
    setFrameShape(QFrame::Box);
    setMargin(3);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 255, 225)); // the colour of a tooltip balloon
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kShownMs);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

bool EntryNote::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_control && event->type() == QEvent::Hide)
        hide();
    return false;
}

EntryNote* EntryNote::of(QWidget* window)
{
    return window ? window->findChild<EntryNote*>(QStringLiteral("entryNote"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void EntryNote::show(QWidget* control, const QString& text)
{
    QWidget* window = control->window();
    EntryNote* note = of(window);
    if (!note)
        note = new EntryNote(window);
    if (note->m_control)
        note->m_control->removeEventFilter(note);
    note->m_control = control;
    control->installEventFilter(note);
    note->setFont(control->font());
    note->setText(text);
    note->adjustSize();
    // Below the control, kept inside the window.
    QPoint at = control->mapTo(window, QPoint(0, control->height() + 2));
    at.setX(std::max(0, std::min(at.x(), window->width() - note->width())));
    if (at.y() + note->height() > window->height())
        at.setY(control->mapTo(window, QPoint(0, 0)).y() - note->height() - 2);
    note->move(at);
    note->raise();
    note->QLabel::show();
    note->m_timer->start();
}
