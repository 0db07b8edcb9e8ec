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

LateLibrary::LateLibrary(const QString& name, int version, const QString& purpose)
    : m_library(name, version), m_fileName(fileNameOf(name, version)), m_purpose(purpose)
{
}

LateLibrary::LateLibrary(const QString& name, int version, const QString& purpose, const QString& package)
    : LateLibrary(name, version, purpose)
{
    m_package = package;
}

LateLibrary::LateLibrary(const QString& fileName, const QString& purpose)
    : m_library(fileName), m_fileName(fileName), m_purpose(purpose)
{
}

QFunctionPointer LateLibrary::resolve(const char* symbol)
{
    const std::lock_guard lock(m_mutex);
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
