#pragma once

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

// The application title that captions the error report.
QString applicationTitle();

// Full path of the running executable.
QString exeName();
// Folder of the running executable, ending in the path separator.
QString exeDir();
// Makes exeName() give path instead (tests place files "beside the executable" in a folder of their own);
// an empty path restores the real one.
void setExeNameForTesting(const QString& path);

} // namespace platform
