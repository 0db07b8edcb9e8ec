/*
 * Reads and writes the program's settings in system.ini and looks up the database names that
 * belong to a sign. Each accessor opens its own profile object on the one path that SettingsFile()
 * builds, so the component caches no setting; lookups and network checks go to a resolver made
 * anew from the component's deployment settings. The two names last resolved live in file-level
 * strings instead of in an instance, which is why DataBaseFile() and HQDataBaseFile() give empty
 * text until some instance has run the matching Set method.
 */
#include "settings/MavoAppInfoUnt.h"

#include "cipher/MavoDesUnt.h"
#include "dblocation/DataBaseFileUnt.h"
#include "platform/ExePath.h"
#include "platform/IniFile.h"
#include "platform/VersionInfo.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>

int ShowMessageBox(const QString& text, const QString& caption, unsigned flags)
{
    return platform::showMessageBox(text, caption, flags);
}

namespace {

// Serves as the ini section of the database accessors and also as the sign that
// SetDataBaseFileName() hands to the resolver, so changing it moves both.
const QString sectionDataBase = QStringLiteral("DataBase");
const QString signHQ = QStringLiteral("HQ");

// The names last resolved, shared by every instance for the life of the program. Only the resolution
// methods assign them, and only when the resolver returns.
QString ResolvedDataBaseFile;
QString ResolvedHQDataBaseFile;

} // namespace

// The process's settings are fetched before the other constructor starts; when that throws, no
// component comes into being.
TMavoAppInfo::TMavoAppInfo(QObject* aOwner) : TMavoAppInfo(platform::DeploymentSettings::process(), aOwner) {}

TMavoAppInfo::TMavoAppInfo(const platform::DeploymentSettings& aSettings, QObject* aOwner)
    : QObject(aOwner), FSettings(aSettings)
{
    // SettingsFile() appends the file name straight to this text, so the folder has to end in its
    // separator.
    FAppPath = platform::exeDir();
    FAppName = QFileInfo(platform::exeName()).fileName();
}

TMavoAppInfo::~TMavoAppInfo() = default;

QString TMavoAppInfo::SettingsFile() const
{
    // Windows names match without regard to case, so "System.ini" is this same file there.
    return FAppPath + QStringLiteral("system.ini");
}

TDataBaseFile TMavoAppInfo::Resolver() const
{
    return TDataBaseFile(FSettings);
}

platform::TIniFile TMavoAppInfo::SettingsIni() const
{
    return platform::TIniFile(SettingsFile(), FSettings.codePage);
}

int TMavoAppInfo::AutoBakDataBase() const
{
    return SettingsIni().ReadInteger(sectionDataBase, QStringLiteral("AutoBak"), 1);
}

void TMavoAppInfo::setAutoBakDataBase(int aValue)
{
    SettingsIni().WriteInteger(sectionDataBase, QStringLiteral("AutoBak"), aValue);
}

int TMavoAppInfo::AutoUpdate() const
{
    return SettingsIni().ReadInteger(QStringLiteral("AutoUpdate"), QStringLiteral("AutoUpdate"), 0);
}

void TMavoAppInfo::setAutoUpdate(int aValue)
{
    SettingsIni().WriteInteger(QStringLiteral("AutoUpdate"), QStringLiteral("AutoUpdate"), aValue);
}

QString TMavoAppInfo::ShopID() const
{
    const QString hex = SettingsIni().ReadString(QStringLiteral("Shop"), QStringLiteral("ID"), {});
    // Nothing is caught here, unlike in ClientID(): a caller of this property has to be ready for
    // the cipher's exception.
    return DecryptSettingsValue(hex, FSettings);
}

QString TMavoAppInfo::BakPath() const
{
    return SettingsIni().ReadString(sectionDataBase, QStringLiteral("BakPath"), QStringLiteral("Bak"));
}

QString TMavoAppInfo::BakPath1() const
{
    return SettingsIni().ReadString(sectionDataBase, QStringLiteral("BakPath1"), {});
}

int TMavoAppInfo::MDIStyle() const
{
    return SettingsIni().ReadInteger(QStringLiteral("Form"), QStringLiteral("IsMDI"), 2);
}

void TMavoAppInfo::setMDIStyle(int aValue)
{
    SettingsIni().WriteInteger(QStringLiteral("Form"), QStringLiteral("IsMDI"), aValue);
}

QString TMavoAppInfo::DBUserName() const
{
    // Made before the try block because both the empty case and the handler return it.
    const QString fallback = QStringLiteral("SYSDBA");
    try {
        const QString hex = SettingsIni().ReadString(sectionDataBase, QStringLiteral("UserName"), {});
        return hex.isEmpty() ? fallback : DecryptSettingsValue(hex, FSettings);
    } catch (...) {
        return fallback;
    }
}

QString TMavoAppInfo::DBPassword() const
{
    const QString fallback = FSettings.defaultDbPassword;
    try {
        const QString hex = SettingsIni().ReadString(sectionDataBase, QStringLiteral("Password"), {});
        // An empty value counts as not set and skips the cipher, so the default is returned
        // without raising and catching an error first.
        return hex.isEmpty() ? fallback : DecryptSettingsValue(hex, FSettings);
    } catch (...) {
        return fallback;
    }
}

int TMavoAppInfo::DataBaseType() const
{
    return SettingsIni().ReadInteger(sectionDataBase, QStringLiteral("Type"), 0);
}

QString TMavoAppInfo::DSUserName() const
{
    try {
        return SettingsIni().ReadString(QStringLiteral("DataSnap"), QStringLiteral("UserName"), {});
    } catch (...) {
        return {};
    }
}

QString TMavoAppInfo::DSPassword() const
{
    try {
        return SettingsIni().ReadString(QStringLiteral("DataSnap"), QStringLiteral("Password"), {});
    } catch (...) {
        return {};
    }
}

QString TMavoAppInfo::ClientID() const
{
    try {
        const QString hex = SettingsIni().ReadString(QStringLiteral("Client"), QStringLiteral("ID"), {});
        return DecryptSettingsValue(hex, FSettings);
    } catch (...) {
        return {};
    }
}

void TMavoAppInfo::setClientID(const QString& aValue)
{
    // Reading and writing aren't mirror images: ciphertext goes in here and ClientID() gives the
    // deciphered text back.
    SettingsIni().WriteString(QStringLiteral("Client"), QStringLiteral("ID"), aValue);
}

QString TMavoAppInfo::DataBaseFile() const
{
    return ResolvedDataBaseFile;
}

void TMavoAppInfo::setDataBaseFile(const QString& aValue)
{
    SettingsIni().WriteString(sectionDataBase, QStringLiteral("File"), aValue);
}

QString TMavoAppInfo::HQDataBaseFile() const
{
    return ResolvedHQDataBaseFile;
}

QString TMavoAppInfo::ResolveDataBaseFileName(const QString& aSign, bool aIsUpdateRemoteIP)
{
    return Resolver().GetDataBaseFileName(SettingsFile(), aSign, aIsUpdateRemoteIP);
}

QString TMavoAppInfo::ResolveDataBaseFileNameNoMsgbox(const QString& aSign, bool aIsUpdateRemoteIP,
                                                      QString& oMessage)
{
    return Resolver().GetDataBaseFileNameNoMsgbox(SettingsFile(), aSign, aIsUpdateRemoteIP, oMessage);
}

void TMavoAppInfo::SetDataBaseFileName(bool aIsUpdateRemoteIP)
{
    // Whatever the resolver returns replaces the earlier name, an empty text included; only an
    // exception leaves it standing.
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
    return Resolver().GetCanConnectServer(SettingsFile(), aSign);
}

bool TMavoAppInfo::GetCanConnectServerNoMsgbox(const QString& aSign, QString& oMessage)
{
    return Resolver().GetCanConnectServerNoMsgbox(SettingsFile(), aSign, oMessage);
}

QString TMavoAppInfo::GetLocalInternetIP(const QString& aSign)
{
    return Resolver().GetLocalInternetIP(SettingsFile(), aSign);
}

QString TMavoAppInfo::GetLocalInternetIPNoMsgbox(const QString& aSign, QString& oMessage)
{
    return Resolver().GetLocalInternetIPNoMsgbox(SettingsFile(), aSign, oMessage);
}

void TMavoAppInfo::GetTransferDataBaseInfo(QString& oDBS, QString& oUser, QString& oPWD, QString& oServer)
{
    Resolver().GetTransferDataBaseInfo(SettingsFile(), oDBS, oUser, oPWD, oServer);
}

bool TMavoAppInfo::GetVersion(QString& oVersion)
{
    // Cleared before the lookup, so a false result can't leave the caller's earlier text in place.
    oVersion.clear();
    const std::optional<platform::VersionInfo> info = platform::readVersionInfo(platform::exeName());
    if (!info)
        return false;
    oVersion = platform::versionText(info->fileVersionMS, info->fileVersionLS);
    return true;
}

QString TMavoAppInfo::GetAutoUpLoadTime()
{
    return SettingsIni().ReadString(QStringLiteral("HQ"), QStringLiteral("AutoUpLoadTime"), {});
}

void TMavoAppInfo::SetApplicationDefaultFont()
{
    const platform::TIniFile ini = SettingsIni();
    const int size = ini.ReadInteger(QStringLiteral("Font"), QStringLiteral("FontSize"), 10);
    const QString name =
        ini.ReadString(QStringLiteral("Font"), QStringLiteral("FontName"), QStringLiteral("宋体"));
    // The cast gives null without an application and for a plain QCoreApplication alike; a default
    // font needs the GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // Starts from the font in force, so that weight, style and whatever the settings leave out
    // stay as they are.
    QFont font = QGuiApplication::font();
    if (!name.isEmpty())
        font.setFamily(name);
    // Qt takes only point sizes above zero; a setting of 0 or less keeps the present size.
    if (size > 0)
        font.setPointSize(size);
    // A widget application keeps its own default font, which its widgets follow, so it is set
    // through QApplication; the other branch serves a program with windows but no widgets.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setFont(font);
    else
        QGuiApplication::setFont(font);
}
