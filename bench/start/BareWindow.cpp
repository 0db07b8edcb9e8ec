// The yardstick of the start benchmark: a bare Qt 6 window with a few Chinese labels, the same font as the
// builder's window, and the same report at its first paint.
#include "platform/FirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("阶梯生成器"));
    QFont font;
    font.setFamilies(
        {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(13);
    window.setFont(font);
    window.resize(665, 645);
    auto* layout = new QVBoxLayout(&window);
    for (const char* text : {"钟数阶梯规则", "售卡阶梯规则", "试算", "生成阶梯"})
        layout->addWidget(new QLabel(QString::fromUtf8(text)));
    platform::exitOnFirstPaint(&window, QStringLiteral("bare window"));
    window.show();
    return QApplication::exec();
}
