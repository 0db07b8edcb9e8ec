#include "tools/CheckCommand.h"

#include "platform/DeploymentSettings.h"
#include "platform/Error.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <QCoreApplication>
#include <QGuiApplication>

namespace {

// Qt's own notes go to standard error as before, but for the one that an SSH or cron session without a
// runtime folder gets at every PDF: the offscreen platform needs none.
QtMessageHandler qtDefault = nullptr;

void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    qtDefault(type, context, message);
}

} // namespace

int main(int argc, char* argv[])
{
    // Payslips are painted, which needs Qt Gui: on the offscreen platform, so no display is needed (Windows'
    // own platform needs none either, and is the one deployed there).
    bool slips = false;
    for (int i = 1; i < argc; ++i)
        slips = slips || std::strcmp(argv[i], "--slips") == 0 || std::strcmp(argv[i], "--slips-folder") == 0;
    if (slips) {
#ifndef Q_OS_WIN
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        qtDefault = qInstallMessageHandler(quietMessages);
    }
    const std::unique_ptr<QCoreApplication> app = slips ? std::make_unique<QGuiApplication>(argc, argv)
                                                        : std::make_unique<QCoreApplication>(argc, argv);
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
