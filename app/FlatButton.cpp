#include "app/FlatButton.h"

#include <QEvent>

FlatButton::FlatButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setFlat(true);
}

bool FlatButton::event(QEvent* e)
{
    const bool handled = QPushButton::event(e);
    switch (e->type()) {
    case QEvent::Enter:
        m_hovered = true;
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        m_hovered = false;
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        break;
    default:
        return handled;
    }
    setFlat(!(m_hovered || hasFocus()));
    return handled;
}
