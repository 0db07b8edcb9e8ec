/*
 * Finds the running program's path and its folder; exeDir() builds on exeName(), so the test
 * override steers both.
 */
#include "platform/ExePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {
QString exeOverride;
}

QString exeName()
{
    if (!exeOverride.isEmpty())
        return exeOverride;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
#ifdef Q_OS_LINUX
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#else
    return {};
#endif
}

QString exeDir()
{
    QString dir = QDir::toNativeSeparators(QFileInfo(exeName()).absolutePath());
    // A root folder such as "/" already ends in the separator and must not get a second.
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir;
}

void setExeNameForTesting(const QString& path)
{
    exeOverride = path;
}

} // namespace platform
