#pragma once

#include <QPushButton>

// A flat button that shows its frame while the pointer is over it or it has the focus, so that it reads as
// a button and not as a label.
class FlatButton : public QPushButton {
public:
    FlatButton(const QString& text, QWidget* parent);

protected:
    bool event(QEvent* e) override;

private:
    bool m_hovered = false;
};
