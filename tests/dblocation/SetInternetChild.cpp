// Runs the lookup client in a process of its own, so a test can give it limits (a file-size limit)
// that would hurt the test process. Usage: SetInternetChild <base address>. The client takes the process's
// deployment settings, as a host program's would.
// Prints four lines: the download's result and message, then the lookup's result and message.
#include "dblocation/SetInternetFrm.h"

#include <cstdio>

static void printLine(const QString& text)
{
    std::printf("%s\n", text.toUtf8().constData());
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const QString base = QString::fromLocal8Bit(argv[1]);
    TSetInternetForm form;
    QString message;
    const bool fetched =
        form.GetHttpFileNoMsgbox(QStringLiteral("reply.xml"), base + QStringLiteral("/reply.xml"), message);
    printLine(fetched ? QStringLiteral("true") : QStringLiteral("false"));
    printLine(message);
    const QString address =
        form.GetInternetIPNoMsgbox(QStringLiteral("1001"), QStringLiteral("pw"), base, message);
    printLine(address);
    printLine(message);
    return 0;
}
