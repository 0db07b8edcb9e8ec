#include "dblocation/DataBaseFileUnt.h"

#include "dblocation/SetInternetFrm.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "settings/MavoAppInfoUnt.h"
#include "transfer/TransferRuleUnt.h"

#include <memory>

namespace {

// Only the shop's own database is ever published; "HQ" and look-alikes such as "database" never are.
const QString kPublishingSign = QStringLiteral("DataBase");

enum LocationType { kLocal = 0, kWebClient = 1, kWebServer = 2, kTransferServer = 3, kTransferClient = 4 };
// What the connection check takes a missing "Type" for: a client that needs the network.
const int kUncheckedType = 5;

enum class Ask { ServerAddress, LocalAddress };

// The operator's address, or empty text on Cancel.
QString askOperator(Ask what)
{
    const QString prompt = what == Ask::ServerAddress ? QStringLiteral("请输入服务端IP地址")
                                                      : QStringLiteral("请输入本地IP地址");
    return platform::inputBox(QStringLiteral("Mavo软件"), prompt, QString());
}

// The lookup client's calls, with the report in a box (oMessage null) or in *oMessage.
QString serverAddress(TSetInternetForm& client, const QString& id, const QString& pwd, const QString& path,
                      QString* oMessage)
{
    return oMessage ? client.GetInternetIPNoMsgbox(id, pwd, path, *oMessage)
                    : client.GetInternetIP(id, pwd, path);
}

QString ownAddress(TSetInternetForm& client, const QString& path, QString* oMessage)
{
    return oMessage ? client.GetLocalInternetIPNoMsgbox(path, *oMessage) : client.GetLocalInternetIP(path);
}

void publishAddress(TSetInternetForm& client, const QString& id, const QString& pwd, const QString& path,
                    const QString& file, QString* oMessage)
{
    if (oMessage)
        client.SetInternetIPNoMsgbox(id, pwd, path, file, *oMessage);
    else
        client.SetInternetIP(id, pwd, path, file);
}

// The resolution; reports go to a box when oMessage is null, else into *oMessage (already emptied).
QString resolve(const platform::DeploymentSettings& settings, const QString& aIniFile, const QString& aSign,
                bool aIsUpdateRemoteIP, QString* oMessage)
{
    const platform::TIniFile ini(aIniFile, settings.codePage);
    const int type = ini.ReadInteger(aSign, QStringLiteral("Type"), kLocal);
    const QString file = ini.ReadString(aSign, QStringLiteral("File"), {});
    if (type == kLocal)
        return file;

    // All four, whatever the type uses: a damaged section fails the same way for every type.
    const QString id = DecryptSettingsValue(ini.ReadString(aSign, QStringLiteral("ID"), {}), settings);
    const QString pwd = DecryptSettingsValue(ini.ReadString(aSign, QStringLiteral("PWD"), {}), settings);
    const QString path = DecryptSettingsValue(ini.ReadString(aSign, QStringLiteral("Path"), {}), settings);
    const QString path1 = DecryptSettingsValue(ini.ReadString(aSign, QStringLiteral("Path1"), {}), settings);
    const auto client = std::make_unique<TSetInternetForm>(settings);
    const bool publish = aIsUpdateRemoteIP && aSign == kPublishingSign;

    switch (type) {
    case kWebClient: {
        QString address = serverAddress(*client, id, pwd, path, oMessage);
        // The twin runs unattended: without an address it makes do with "File1".
        if (address.isEmpty() && !oMessage)
            address = askOperator(Ask::ServerAddress);
        return address + ini.ReadString(aSign, QStringLiteral("File1"), {});
    }
    case kWebServer:
        if (publish) {
            // The service takes our address from the request itself; only the file text is sent.
            const QString file1 = ini.ReadString(aSign, QStringLiteral("File1"), {});
            publishAddress(*client, id, pwd, path, QStringLiteral(":") + file1, oMessage);
        }
        return file;
    case kTransferServer:
        if (publish) {
            QString address;
            try {
                address = ownAddress(*client, path, oMessage);
                if (address.isEmpty())
                    address = ownAddress(*client, path1, oMessage);
                if (address.isEmpty())
                    address = askOperator(Ask::LocalAddress);
            } catch (...) {
                // whatever was found so far is published, even nothing
            }
            const QString file1 = ini.ReadString(aSign, QStringLiteral("File1"), {});
            QString stored;
            TTransferRule(settings).UpdateIP(id, pwd, address + QStringLiteral(":") + file1, stored);
            if (oMessage)
                *oMessage = stored;
        }
        return file;
    case kTransferClient: {
        QString address;
        try {
            address = TTransferRule(settings).GetIP(id, pwd);
        } catch (...) {
            // an unreachable transfer database knows no address
        }
        if (address.isEmpty())
            address = askOperator(Ask::ServerAddress);
        const QString location = address + ini.ReadString(aSign, QStringLiteral("File1"), {});
        return location.isEmpty() ? file : location;
    }
    default:
        return file;
    }
}

QString localInternetIP(const platform::DeploymentSettings& settings, const QString& aIniFile,
                        const QString& aSign, QString* oMessage)
{
    const QString path = DecryptSettingsValue(
        platform::TIniFile(aIniFile, settings.codePage).ReadString(aSign, QStringLiteral("Path"), {}),
        settings);
    if (path.isEmpty())
        return {};
    try {
        const auto client = std::make_unique<TSetInternetForm>(settings);
        return ownAddress(*client, path, oMessage);
    } catch (...) {
        return {};
    }
}

bool canConnectServer(TDataBaseFile& resolver, const platform::DeploymentSettings& settings,
                      const QString& aIniFile, const QString& aSign, QString* oMessage)
{
    const int type = platform::TIniFile(aIniFile, settings.codePage)
                         .ReadInteger(aSign, QStringLiteral("Type"), kUncheckedType);
    if (type == kLocal || type == kWebServer || type == kTransferServer)
        return true;
    QString dbs;
    QString user;
    QString pwd;
    QString server;
    resolver.GetTransferDataBaseInfo(aIniFile, dbs, user, pwd, server);
    if (server.isEmpty())
        return false;
    return !localInternetIP(settings, aIniFile, aSign, oMessage).isEmpty();
}

} // namespace

TDataBaseFile::TDataBaseFile() : FSettings(platform::DeploymentSettings::process()) {}

TDataBaseFile::TDataBaseFile(platform::DeploymentSettings aSettings) : FSettings(std::move(aSettings)) {}

void TDataBaseFile::GetTransferDataBaseInfo(const QString& aIniFile, QString& oDBS, QString& oUser,
                                            QString& oPWD, QString& oServer)
{
    oDBS.clear();
    oUser.clear();
    oPWD.clear();
    oServer.clear();

    const platform::TIniFile ini(aIniFile, FSettings.codePage);
    const QString section = QStringLiteral("Transfer");
    // Each value is kept as soon as it is deciphered: a bad one leaves those before it filled.
    oDBS = DecryptSettingsValue(ini.ReadString(section, QStringLiteral("DBS"), {}), FSettings);
    oUser = DecryptSettingsValue(ini.ReadString(section, QStringLiteral("User"), {}), FSettings);
    oPWD = DecryptSettingsValue(ini.ReadString(section, QStringLiteral("PWD"), {}), FSettings);
    oServer = DecryptSettingsValue(ini.ReadString(section, QStringLiteral("SERVER"), {}), FSettings);
}

QString TDataBaseFile::GetDataBaseFileName(const QString& aIniFile, const QString& aSign,
                                           bool aIsUpdateRemoteIP)
{
    return resolve(FSettings, aIniFile, aSign, aIsUpdateRemoteIP, nullptr);
}

QString TDataBaseFile::GetDataBaseFileNameNoMsgbox(const QString& aIniFile, const QString& aSign,
                                                   bool aIsUpdateRemoteIP, QString& oMessage)
{
    oMessage.clear();
    return resolve(FSettings, aIniFile, aSign, aIsUpdateRemoteIP, &oMessage);
}

bool TDataBaseFile::GetCanConnectServer(const QString& aIniFile, const QString& aSign)
{
    return canConnectServer(*this, FSettings, aIniFile, aSign, nullptr);
}

bool TDataBaseFile::GetCanConnectServerNoMsgbox(const QString& aIniFile, const QString& aSign,
                                                QString& oMessage)
{
    oMessage.clear();
    return canConnectServer(*this, FSettings, aIniFile, aSign, &oMessage);
}

QString TDataBaseFile::GetLocalInternetIP(const QString& aIniFile, const QString& aSign)
{
    return localInternetIP(FSettings, aIniFile, aSign, nullptr);
}

QString TDataBaseFile::GetLocalInternetIPNoMsgbox(const QString& aIniFile, const QString& aSign,
                                                  QString& oMessage)
{
    oMessage.clear();
    return localInternetIP(FSettings, aIniFile, aSign, &oMessage);
}
