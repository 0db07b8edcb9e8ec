#include "platform/Application.h"

#include "platform/Dialogs.h"
#include "platform/Error.h"

#include <QFileInfo>
#include <QLibraryInfo>

namespace platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // The operator reads Chinese whatever the system's language: Qt's buttons say 确定 and 取消. Without the
    // catalogue (Qt's folder, or "translations" beside the executable as Windows deployments place it) they
    // stay in English.
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 applicationDirPath() + QStringLiteral("/translations")};
    for (const QString& folder : folders) {
        if (m_qtTranslations.load(QStringLiteral("qtbase_zh_CN"), folder) ||
            m_qtTranslations.load(QStringLiteral("qt_zh_CN"), folder)) {
            installTranslator(&m_qtTranslations);
            break;
        }
    }
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportException(std::current_exception());
        return false;
    }
}

void reportException(std::exception_ptr error) noexcept
{
    QString title;
    try {
        title = applicationTitle();
    } catch (...) {
        // The report goes out without a caption rather than not at all.
    }
    reportException(error, title);
}

void reportException(std::exception_ptr error, const QString& caption) noexcept
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const Abort&) {
        return;
    } catch (const Error& e) {
        text = e.message();
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QStringLiteral("未知错误");
    }
    try {
        dialogs().messageBox(text, caption, MB_OK | MB_ICONERROR);
    } catch (...) {
        // Nothing sensible is left to do when the report itself fails.
    }
}

QString applicationTitle()
{
    if (QCoreApplication::instance()) {
        const QString name = QCoreApplication::applicationName();
        if (!name.isEmpty())
            return name;
    }
    return QFileInfo(exeName()).completeBaseName();
}

} // namespace platform
