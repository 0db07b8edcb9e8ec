#pragma once

#include <exception>
#include <QString>
#include <string>

namespace platform {

// The one general error class: carries the message text that the error report shows.
class Error : public std::exception {
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    // The message text as the operator reads it.
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// The silent abort: raised after an operation has reported its problem itself; the top level shows nothing.
class Abort : public Error {
public:
    Abort() : Error(QStringLiteral("Operation aborted")) {}
};

} // namespace platform
