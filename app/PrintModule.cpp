#include "app/PrintModule.h"

#include "app/PrintModuleEntries.h"
#include "platform/LateLibrary.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QString>
#include <QStringList>

namespace PrintModule {

namespace {

#ifndef Q_OS_WIN
// Beside the program in a build, in the modules' folder when installed (../lib/quandel from /usr/bin), else
// by the system's search for libraries (LD_LIBRARY_PATH: the tests' programs).
QString modulePath()
{
    const QString name = QStringLiteral(QUANDEL_PRINT_MODULE_FILE);
    const QString dir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    for (const QString& path :
         QStringList{dir + name, dir + QStringLiteral("../" QUANDEL_MODULE_DIR "/") + name}) {
        if (QFileInfo::exists(path))
            return QFileInfo(path).canonicalFilePath();
    }
    return name;
}
#else
QString modulePath()
{
    return {}; // linked in
}
#endif

platform::LateLibrary& module()
{
    static platform::LateLibrary library(modulePath(), QStringLiteral("打印"));
    return library;
}

} // namespace

std::unique_ptr<QPagedPaintDevice> choosePrinter(QWidget* parent, const QString& caption,
                                                 const QString& docName, const QPageLayout& layout)
{
    const auto choose = QUANDEL_LATE_FUNCTION(module(), quandel_choose_printer);
    return std::unique_ptr<QPagedPaintDevice>(choose(parent, caption, docName, layout));
}

bool failed(const QPagedPaintDevice& printer)
{
    return QUANDEL_LATE_FUNCTION(module(), quandel_printer_failed)(printer);
}

} // namespace PrintModule
