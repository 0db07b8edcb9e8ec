#pragma once

#include <QTabWidget>

// A tab widget whose tabs all have one size, whatever their captions. A style sheet on the tab bar would
// do the same, but it puts every widget of the pages under the style sheet style, which slows the start.
class PageControl : public QTabWidget {
public:
    PageControl(QSize tabSize, QWidget* parent);

protected:
    // The frame around the pages, as the tab widget paints it, in bands (see the definition).
    void paintEvent(QPaintEvent* event) override;
};
