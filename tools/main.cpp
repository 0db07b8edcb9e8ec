#include "tools/CheckCommand.h"

#include "platform/DeploymentSettings.h"
#include "platform/Error.h"

#include <cstdio>
#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    int codePage = 0;
    try {
        codePage = platform::DeploymentSettings::process().codePage;
    } catch (const platform::Error& e) {
        const QByteArray message = e.message().toUtf8() + '\n';
        std::fwrite(message.constData(), 1, size_t(message.size()), stderr);
        return CheckCommand::Unreadable;
    }
    const CheckCommand::Outcome o = CheckCommand::run(args, codePage);
    std::fwrite(o.out.constData(), 1, size_t(o.out.size()), stdout);
    std::fwrite(o.err.constData(), 1, size_t(o.err.size()), stderr);
    std::fflush(stdout);
    return o.status;
}
