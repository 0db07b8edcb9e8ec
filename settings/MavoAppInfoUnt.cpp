#include "settings/MavoAppInfoUnt.h"

#include "cipher/MavoDesUnt.h"
#include "dblocation/DataBaseFileUnt.h"
#include "platform/Application.h"
#include "platform/DeploymentSettings.h"
#include "platform/IniFile.h"
#include "platform/VersionInfo.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>

int ShowMessageBox(const QString& text, const QString& caption, unsigned flags)
{
    return platform::dialogs().messageBox(text, caption, flags);
}

namespace {

const QString sectionDataBase = QStringLiteral("DataBase");
const QString signHQ = QStringLiteral("HQ");

// The names last resolved, shared by every instance for the life of the program. Only the resolution
// methods assign them, and only when the resolver returns.
QString ResolvedDataBaseFile;
QString ResolvedHQDataBaseFile;

QByteArray settingsKey()
{
    return platform::DeploymentSettings::current().settingsKey;
}

} // namespace

TMavoAppInfo::TMavoAppInfo(QObject* aOwner) : QObject(aOwner)
{
    FAppPath = platform::exeDir();
    FAppName = QFileInfo(platform::exeName()).fileName();
}

TMavoAppInfo::~TMavoAppInfo() = default;

QString TMavoAppInfo::SettingsFile() const
{
    // Windows names match without regard to case, so "System.ini" is this same file there.
    return FAppPath + QStringLiteral("system.ini");
}

int TMavoAppInfo::AutoBakDataBase() const
{
    return platform::TIniFile(SettingsFile()).ReadInteger(sectionDataBase, QStringLiteral("AutoBak"), 1);
}

void TMavoAppInfo::setAutoBakDataBase(int aValue)
{
    platform::TIniFile(SettingsFile()).WriteInteger(sectionDataBase, QStringLiteral("AutoBak"), aValue);
}

int TMavoAppInfo::AutoUpdate() const
{
    return platform::TIniFile(SettingsFile())
        .ReadInteger(QStringLiteral("AutoUpdate"), QStringLiteral("AutoUpdate"), 0);
}

void TMavoAppInfo::setAutoUpdate(int aValue)
{
    platform::TIniFile(SettingsFile())
        .WriteInteger(QStringLiteral("AutoUpdate"), QStringLiteral("AutoUpdate"), aValue);
}

QString TMavoAppInfo::ShopID() const
{
    const QString hex =
        platform::TIniFile(SettingsFile()).ReadString(QStringLiteral("Shop"), QStringLiteral("ID"), {});
    return PowerDecryText(hex, settingsKey());
}

QString TMavoAppInfo::BakPath() const
{
    return platform::TIniFile(SettingsFile())
        .ReadString(sectionDataBase, QStringLiteral("BakPath"), QStringLiteral("Bak"));
}

QString TMavoAppInfo::BakPath1() const
{
    return platform::TIniFile(SettingsFile()).ReadString(sectionDataBase, QStringLiteral("BakPath1"), {});
}

int TMavoAppInfo::MDIStyle() const
{
    return platform::TIniFile(SettingsFile()).ReadInteger(QStringLiteral("Form"), QStringLiteral("IsMDI"), 2);
}

void TMavoAppInfo::setMDIStyle(int aValue)
{
    platform::TIniFile(SettingsFile()).WriteInteger(QStringLiteral("Form"), QStringLiteral("IsMDI"), aValue);
}

QString TMavoAppInfo::DBUserName() const
{
    const QString fallback = QStringLiteral("SYSDBA");
    try {
        const QString hex =
            platform::TIniFile(SettingsFile()).ReadString(sectionDataBase, QStringLiteral("UserName"), {});
        return hex.isEmpty() ? fallback : PowerDecryText(hex, settingsKey());
    } catch (...) {
        return fallback;
    }
}

QString TMavoAppInfo::DBPassword() const
{
    const QString fallback = platform::DeploymentSettings::current().defaultDbPassword;
    try {
        const QString hex =
            platform::TIniFile(SettingsFile()).ReadString(sectionDataBase, QStringLiteral("Password"), {});
        return hex.isEmpty() ? fallback : PowerDecryText(hex, settingsKey());
    } catch (...) {
        return fallback;
    }
}

int TMavoAppInfo::DataBaseType() const
{
    return platform::TIniFile(SettingsFile()).ReadInteger(sectionDataBase, QStringLiteral("Type"), 0);
}

QString TMavoAppInfo::DSUserName() const
{
    try {
        return platform::TIniFile(SettingsFile())
            .ReadString(QStringLiteral("DataSnap"), QStringLiteral("UserName"), {});
    } catch (...) {
        return {};
    }
}

QString TMavoAppInfo::DSPassword() const
{
    try {
        return platform::TIniFile(SettingsFile())
            .ReadString(QStringLiteral("DataSnap"), QStringLiteral("Password"), {});
    } catch (...) {
        return {};
    }
}

QString TMavoAppInfo::ClientID() const
{
    try {
        const QString hex =
            platform::TIniFile(SettingsFile()).ReadString(QStringLiteral("Client"), QStringLiteral("ID"), {});
        return PowerDecryText(hex, settingsKey());
    } catch (...) {
        return {};
    }
}

void TMavoAppInfo::setClientID(const QString& aValue)
{
    platform::TIniFile(SettingsFile()).WriteString(QStringLiteral("Client"), QStringLiteral("ID"), aValue);
}

QString TMavoAppInfo::DataBaseFile() const
{
    return ResolvedDataBaseFile;
}

void TMavoAppInfo::setDataBaseFile(const QString& aValue)
{
    platform::TIniFile(SettingsFile()).WriteString(sectionDataBase, QStringLiteral("File"), aValue);
}

QString TMavoAppInfo::HQDataBaseFile() const
{
    return ResolvedHQDataBaseFile;
}

QString TMavoAppInfo::ResolveDataBaseFileName(const QString& aSign, bool aIsUpdateRemoteIP)
{
    TDataBaseFile resolver;
    return resolver.GetDataBaseFileName(SettingsFile(), aSign, aIsUpdateRemoteIP);
}

QString TMavoAppInfo::ResolveDataBaseFileNameNoMsgbox(const QString& aSign, bool aIsUpdateRemoteIP,
                                                      QString& oMessage)
{
    TDataBaseFile resolver;
    return resolver.GetDataBaseFileNameNoMsgbox(SettingsFile(), aSign, aIsUpdateRemoteIP, oMessage);
}

void TMavoAppInfo::SetDataBaseFileName(bool aIsUpdateRemoteIP)
{
    ResolvedDataBaseFile = ResolveDataBaseFileName(sectionDataBase, aIsUpdateRemoteIP);
}

void TMavoAppInfo::SetDataBaseFileNameNoMsgbox(bool aIsUpdateRemoteIP, QString& oMessage)
{
    ResolvedDataBaseFile = ResolveDataBaseFileNameNoMsgbox(sectionDataBase, aIsUpdateRemoteIP, oMessage);
}

void TMavoAppInfo::SetHQDataBaseFileName()
{
    ResolvedHQDataBaseFile = ResolveDataBaseFileName(signHQ, false);
}

bool TMavoAppInfo::GetCanConnectServer(const QString& aSign)
{
    TDataBaseFile resolver;
    return resolver.GetCanConnectServer(SettingsFile(), aSign);
}

bool TMavoAppInfo::GetCanConnectServerNoMsgbox(const QString& aSign, QString& oMessage)
{
    TDataBaseFile resolver;
    return resolver.GetCanConnectServerNoMsgbox(SettingsFile(), aSign, oMessage);
}

QString TMavoAppInfo::GetLocalInternetIP(const QString& aSign)
{
    TDataBaseFile resolver;
    return resolver.GetLocalInternetIP(SettingsFile(), aSign);
}

QString TMavoAppInfo::GetLocalInternetIPNoMsgbox(const QString& aSign, QString& oMessage)
{
    TDataBaseFile resolver;
    return resolver.GetLocalInternetIPNoMsgbox(SettingsFile(), aSign, oMessage);
}

void TMavoAppInfo::GetTransferDataBaseInfo(QString& oDBS, QString& oUser, QString& oPWD, QString& oServer)
{
    TDataBaseFile resolver;
    resolver.GetTransferDataBaseInfo(SettingsFile(), oDBS, oUser, oPWD, oServer);
}

bool TMavoAppInfo::GetVersion(QString& oVersion)
{
    oVersion.clear();
    const std::optional<platform::VersionInfo> info = platform::readVersionInfo(platform::exeName());
    if (!info)
        return false;
    oVersion = platform::versionText(info->fileVersionMS, info->fileVersionLS);
    return true;
}

QString TMavoAppInfo::GetAutoUpLoadTime()
{
    return platform::TIniFile(SettingsFile())
        .ReadString(QStringLiteral("HQ"), QStringLiteral("AutoUpLoadTime"), {});
}

void TMavoAppInfo::SetApplicationDefaultFont()
{
    const platform::TIniFile ini(SettingsFile());
    const int size = ini.ReadInteger(QStringLiteral("Font"), QStringLiteral("FontSize"), 10);
    const QString name =
        ini.ReadString(QStringLiteral("Font"), QStringLiteral("FontName"), QStringLiteral("宋体"));
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QFont font = QGuiApplication::font();
    if (!name.isEmpty())
        font.setFamily(name);
    if (size > 0)
        font.setPointSize(size);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setFont(font);
    else
        QGuiApplication::setFont(font);
}
