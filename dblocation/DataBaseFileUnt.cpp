#include "dblocation/DataBaseFileUnt.h"

#include "cipher/MavoDesUnt.h"
#include "platform/DeploymentSettings.h"
#include "platform/IniFile.h"

void TDataBaseFile::GetTransferDataBaseInfo(const QString& aIniFile, QString& oDBS, QString& oUser,
                                            QString& oPWD, QString& oServer)
{
    oDBS.clear();
    oUser.clear();
    oPWD.clear();
    oServer.clear();

    const platform::TIniFile ini(aIniFile);
    const QByteArray key = platform::DeploymentSettings::current().settingsKey;
    const QString section = QStringLiteral("Transfer");
    // Each value is kept as soon as it is deciphered: a bad one leaves those before it filled.
    oDBS = PowerDecryText(ini.ReadString(section, QStringLiteral("DBS"), {}), key);
    oUser = PowerDecryText(ini.ReadString(section, QStringLiteral("User"), {}), key);
    oPWD = PowerDecryText(ini.ReadString(section, QStringLiteral("PWD"), {}), key);
    oServer = PowerDecryText(ini.ReadString(section, QStringLiteral("SERVER"), {}), key);
}
