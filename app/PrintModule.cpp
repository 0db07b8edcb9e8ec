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

// Beside the program in a build, in ../lib/quandel when installed (/usr/bin/quandel), else by the system's
// search for libraries (LD_LIBRARY_PATH: the tests' programs).
QString modulePath()
{
    const QString name = QStringLiteral("libquandel-print.so");
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& path :
         QStringList{dir + QLatin1Char('/') + name, dir + QStringLiteral("/../lib/quandel/") + name}) {
        if (QFileInfo::exists(path))
            return QFileInfo(path).canonicalFilePath();
    }
    return name;
}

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
