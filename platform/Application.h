#pragma once

#include "platform/ExePath.h" // the application's executable path

#include <exception>
#include <QApplication>
#include <QString>
#include <QTranslator>

namespace platform {

// The application object: Qt's own texts (the buttons of a message box) in Chinese, and an exception that
// escapes an event handler ends in the error report, and the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    // Delivers the event; reports an exception that the receiver lets out instead of ending the program.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    QTranslator m_qtTranslations;
};

// The standard error report: an error box with the message, captioned with the application title.
// The silent abort shows nothing. Never throws.
void reportException(std::exception_ptr error) noexcept;
// The same report captioned caption, for a window whose boxes all carry its own caption. Never throws.
void reportException(std::exception_ptr error, const QString& caption) noexcept;

// The application title that captions the error report.
QString applicationTitle();

} // namespace platform
