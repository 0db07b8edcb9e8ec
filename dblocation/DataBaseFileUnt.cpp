#include "dblocation/DataBaseFileUnt.h"

#include "cipher/MavoDesUnt.h"
#include "dblocation/SetInternetFrm.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "transfer/TransferRuleUnt.h"

namespace {

// Only the shop's own database is ever published; "HQ" and look-alikes such as "database" never are.
const QString kPublishingSign = QStringLiteral("DataBase");

enum LocationType { kLocal = 0, kWebClient = 1, kWebServer = 2, kTransferServer = 3, kTransferClient = 4 };
// What the connection check takes a missing "Type" for: a client that needs the network.
const int kUncheckedType = 5;

// The plain values of a location section.
struct Section {
    int type;      // "Type"; a missing one is local
    QString file;  // "File": the location of the local setup, the servers and any unknown type
    QString file1; // "File1": what follows a looked-up address, or what a server publishes after ":"
};

// The ciphered values of a location section, deciphered.
struct Client {
    QString id;    // "ID": the client at the web service and in the transfer database
    QString pwd;   // "PWD": its password there
    QString path;  // "Path": base address of the web service
    QString path1; // "Path1": a second web service, where type 3 looks for its own address
};

Section readSection(const platform::TIniFile& ini, const QString& aSign)
{
    return {ini.ReadInteger(aSign, QStringLiteral("Type"), kLocal),
            ini.ReadString(aSign, QStringLiteral("File"), {}),
            ini.ReadString(aSign, QStringLiteral("File1"), {})};
}

// All four values, whatever the type uses: a damaged section fails the same way for every type. Throws the
// cipher's error.
Client readClient(const platform::TIniFile& ini, const QString& aSign,
                  const platform::DeploymentSettings& settings)
{
    const auto deciphered = [&](const QString& key) {
        return DecryptSettingsValue(ini.ReadString(aSign, key, {}), settings);
    };
    Client c;
    c.id = deciphered(QStringLiteral("ID"));
    c.pwd = deciphered(QStringLiteral("PWD"));
    c.path = deciphered(QStringLiteral("Path"));
    c.path1 = deciphered(QStringLiteral("Path1"));
    return c;
}

enum class Ask { ServerAddress, LocalAddress };

// The operator's address, or empty text on Cancel.
QString askOperator(Ask what)
{
    const QString prompt = what == Ask::ServerAddress ? QStringLiteral("请输入服务端IP地址")
                                                      : QStringLiteral("请输入本地IP地址");
    return platform::inputBox(QStringLiteral("Mavo软件"), prompt, QString());
}

// Type 1: the server address from the web service, or else from the operator, directly followed by "File1".
QString webClient(const Section& section, const Client& client, TSetInternetForm& lookup, TReporter& reporter)
{
    QString address = lookup.GetInternetIP(client.id, client.pwd, client.path, reporter);
    // A twin runs unattended: without an address it makes do with "File1".
    if (address.isEmpty() && reporter.showsBoxes())
        address = askOperator(Ask::ServerAddress);
    return address + section.file1;
}

// Type 2: "File"; publishing sends ":" and "File1" to the web service, which takes our address from the
// request itself.
QString webServer(const Section& section, const Client& client, TSetInternetForm& lookup, bool publish,
                  TReporter& reporter)
{
    if (publish)
        lookup.SetInternetIP(client.id, client.pwd, client.path, QStringLiteral(":") + section.file1,
                             reporter);
    return section.file;
}

// Type 3: "File"; publishing finds our own address (web service at "Path", then at "Path1", then the
// operator) and stores it, ":" and "File1" in the transfer database. A twin keeps the outcome of storing.
QString transferServer(const platform::DeploymentSettings& settings, const Section& section,
                       const Client& client, TSetInternetForm& lookup, bool publish, TReporter& reporter)
{
    if (!publish)
        return section.file;
    QString address;
    try {
        address = lookup.GetLocalInternetIP(client.path, reporter);
        if (address.isEmpty())
            address = lookup.GetLocalInternetIP(client.path1, reporter);
        if (address.isEmpty())
            address = askOperator(Ask::LocalAddress);
    } catch (...) {
        // whatever was found so far is published, even nothing
    }
    QString stored;
    TTransferRule(settings).UpdateIP(client.id, client.pwd, address + QStringLiteral(":") + section.file1,
                                     stored);
    reporter.setOutcome(stored);
    return section.file;
}

// Type 4: the address stored for the client in the transfer database, or else from the operator, directly
// followed by "File1"; "File" when that is empty text.
QString transferClient(const platform::DeploymentSettings& settings, const Section& section,
                       const Client& client)
{
    QString address;
    try {
        address = TTransferRule(settings).GetIP(client.id, client.pwd);
    } catch (...) {
        // an unreachable transfer database knows no address
    }
    if (address.isEmpty())
        address = askOperator(Ask::ServerAddress);
    const QString location = address + section.file1;
    return location.isEmpty() ? section.file : location;
}

// The database location of aSign by the setup that its "Type" names.
QString resolve(const platform::DeploymentSettings& settings, const QString& aIniFile, const QString& aSign,
                bool aIsUpdateRemoteIP, TReporter& reporter)
{
    const platform::TIniFile ini(aIniFile, settings.codePage);
    const Section section = readSection(ini, aSign);
    if (section.type == kLocal)
        return section.file;

    const Client client = readClient(ini, aSign, settings);
    TSetInternetForm lookup(settings);
    const bool publish = aIsUpdateRemoteIP && aSign == kPublishingSign;
    switch (section.type) {
    case kWebClient:
        return webClient(section, client, lookup, reporter);
    case kWebServer:
        return webServer(section, client, lookup, publish, reporter);
    case kTransferServer:
        return transferServer(settings, section, client, lookup, publish, reporter);
    case kTransferClient:
        return transferClient(settings, section, client);
    default:
        return section.file;
    }
}

QString localInternetIP(const platform::DeploymentSettings& settings, const QString& aIniFile,
                        const QString& aSign, TReporter& reporter)
{
    const QString path = DecryptSettingsValue(
        platform::TIniFile(aIniFile, settings.codePage).ReadString(aSign, QStringLiteral("Path"), {}),
        settings);
    if (path.isEmpty())
        return {};
    try {
        TSetInternetForm lookup(settings);
        return lookup.GetLocalInternetIP(path, reporter);
    } catch (...) {
        return {};
    }
}

bool canConnectServer(TDataBaseFile& resolver, const platform::DeploymentSettings& settings,
                      const QString& aIniFile, const QString& aSign, TReporter& reporter)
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
    return !localInternetIP(settings, aIniFile, aSign, reporter).isEmpty();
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
    TReporter box;
    return resolve(FSettings, aIniFile, aSign, aIsUpdateRemoteIP, box);
}

QString TDataBaseFile::GetDataBaseFileNameNoMsgbox(const QString& aIniFile, const QString& aSign,
                                                   bool aIsUpdateRemoteIP, QString& oMessage)
{
    TReporter into(oMessage);
    return resolve(FSettings, aIniFile, aSign, aIsUpdateRemoteIP, into);
}

bool TDataBaseFile::GetCanConnectServer(const QString& aIniFile, const QString& aSign)
{
    TReporter box;
    return canConnectServer(*this, FSettings, aIniFile, aSign, box);
}

bool TDataBaseFile::GetCanConnectServerNoMsgbox(const QString& aIniFile, const QString& aSign,
                                                QString& oMessage)
{
    TReporter into(oMessage);
    return canConnectServer(*this, FSettings, aIniFile, aSign, into);
}

QString TDataBaseFile::GetLocalInternetIP(const QString& aIniFile, const QString& aSign)
{
    TReporter box;
    return localInternetIP(FSettings, aIniFile, aSign, box);
}

QString TDataBaseFile::GetLocalInternetIPNoMsgbox(const QString& aIniFile, const QString& aSign,
                                                  QString& oMessage)
{
    TReporter into(oMessage);
    return localInternetIP(FSettings, aIniFile, aSign, into);
}
