#pragma once

#include <functional>
#include <QListWidget>

// A list that runs its double-click handler after the list itself has handled the double click (and so
// selected the entry under the pointer).
class ListBox : public QListWidget {
public:
    using QListWidget::QListWidget;
    // The handler; it must not throw.
    std::function<void()> onDblClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QListWidget::mouseDoubleClickEvent(event);
        if (onDblClick)
            onDblClick();
    }
};
