/*
 * Redirects the process-wide executable path into a temporary folder and clears it on destruction,
 * so two instances must not overlap. Setup errors abort the whole process.
 */
#include "tests/support/ExeDir.h"

#include "platform/ExePath.h"

#include <cstdio>
#include <cstdlib>
#include <QFile>

namespace testsupport {

ExeDir::ExeDir()
{
    if (!m_dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        std::abort();
    }
    platform::setExeNameForTesting(m_dir.filePath(QStringLiteral("quandel")));
}

ExeDir::~ExeDir()
{
    platform::setExeNameForTesting({});
}

void ExeDir::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::abort();
    }
}

QByteArray ExeDir::read(const QString& name) const
{
    QFile f(file(name));
    // A file that can't be opened reads the same as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace testsupport
