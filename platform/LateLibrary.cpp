#include "platform/LateLibrary.h"

#include "platform/Error.h"

namespace platform {

namespace {

QString fileNameOf(const QString& name, int version)
{
#ifdef Q_OS_WIN
    Q_UNUSED(version);
    return name + QStringLiteral(".dll");
#else
    return QStringLiteral("lib%1.so.%2").arg(name).arg(version);
#endif
}

} // namespace

#ifdef Q_OS_WIN
// Windows has no versions in its DLLs' names; its own DLL, where the row names one.
LateLibrary::LateLibrary(const LateLibraryRow& row)
    : m_library(QString::fromUtf8(row.windows ? row.windows : row.name)),
      m_fileName(fileNameOf(QString::fromUtf8(row.windows ? row.windows : row.name), row.version)),
      m_purpose(QString::fromUtf8(row.purpose))
{
}
#else
LateLibrary::LateLibrary(const LateLibraryRow& row)
    : m_library(QString::fromUtf8(row.name), row.version),
      m_fileName(fileNameOf(QString::fromUtf8(row.name), row.version)),
      m_purpose(QString::fromUtf8(row.purpose)), m_package(QString::fromUtf8(row.package))
{
}
#endif

QString missingModuleMessage(const LateModuleRow& module)
{
    QString text = QStringLiteral("缺少%1。").arg(QString::fromUtf8(module.what));
#ifndef Q_OS_WIN // the Windows program brings its own
    text += QStringLiteral("请安装软件包 %1。").arg(QString::fromUtf8(module.package));
#endif
    return text;
}

LateLibrary::LateLibrary(const QString& fileName, const QString& purpose)
    : m_library(fileName), m_fileName(fileName), m_purpose(purpose)
{
}

QFunctionPointer LateLibrary::resolve(const char* symbol)
{
    const std::lock_guard lock(m_mutex);
    // Only Debian's libraries have a package to install.
    const QString install =
        m_package.isEmpty() ? QString() : QStringLiteral("；请安装软件包 %1").arg(m_package);
    if (!m_library.load()) // at once when loaded already
        throw LibraryMissing(QStringLiteral("无法加载 %1（用于%2）：%3%4")
                                 .arg(m_fileName, m_purpose, m_library.errorString(), install));
    if (const QFunctionPointer function = m_library.resolve(symbol))
        return function;
    throw LibraryMissing(QStringLiteral("%1（用于%2）中没有函数 %3，库的版本可能不对%4")
                             .arg(m_fileName, m_purpose, QLatin1String(symbol), install));
}

} // namespace platform
