// A host program of the library, as the maker's other programs are: it uses the settings component with
// the process's deployment settings, from quandel.conf beside its executable. Usage: SettingsHost
// Prints DBUserName, ShopID and the four transfer values, one a line; then rewrites quandel.conf with
// another key and prints DBUserName once more through a new component, which must not see the change.
// A failure prints "error: " and its message and ends with exit code 1.
#include "platform/Application.h"
#include "platform/DeploymentSettings.h"
#include "platform/Error.h"
#include "settings/MavoAppInfoUnt.h"

#include <cstdio>
#include <QCoreApplication>
#include <QFile>

static void printLine(const QString& text)
{
    std::printf("%s\n", text.toUtf8().constData());
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        TMavoAppInfo info;
        printLine(info.DBUserName());
        printLine(info.ShopID());
        QString dbs, user, pwd, server;
        info.GetTransferDataBaseInfo(dbs, user, pwd, server);
        for (const QString& value : {dbs, user, pwd, server})
            printLine(value);

        QFile conf(platform::exeDir() + platform::DeploymentSettings::fileName());
        if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            conf.write("[SystemIni]\nKey=0000000000\n") < 0)
            return 2;
        conf.close();
        printLine(TMavoAppInfo().DBUserName());
    } catch (const platform::Error& e) {
        printLine(QStringLiteral("error: ") + e.message());
        return 1;
    }
    return 0;
}
