#pragma once

#include "cipher/MavoDesUnt.h" // DecryptSettingsValue, which the component's properties use
#include "platform/DeploymentSettings.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"

#include <QObject>
#include <QString>

class TDataBaseFile;

// Shows a modal message box owned by the active window, with the Windows style bits flags
// (platform::MB_ICONINFORMATION, ...); returns the identifier of the button pressed (platform::IDOK, ...).
// Host programs call it by this name; platform::showMessageBox does the work.
int ShowMessageBox(const QString& text, const QString& caption, unsigned flags);

// The settings component: the shared library's settings in system.ini beside the executable. Every property
// reads or writes the file anew; an owner frees the component with itself.
class TMavoAppInfo : public QObject {
    Q_OBJECT
public:
    // Takes the executable's folder and name, and the process's deployment settings
    // (DeploymentSettings::process(), which throws for a malformed quandel.conf); aOwner, when given, frees
    // the component.
    explicit TMavoAppInfo(QObject* aOwner = nullptr);
    // The same with the deployment settings aSettings: their key, code page and default password here, and
    // in every resolver that the component makes.
    explicit TMavoAppInfo(const platform::DeploymentSettings& aSettings, QObject* aOwner = nullptr);
    ~TMavoAppInfo() override;

    // The executable's folder, ending in the path separator.
    QString AppPath() const { return FAppPath; }
    // The executable's file name, without folder.
    QString AppName() const { return FAppName; }

    // "DataBase" / "AutoBak", default 1.
    int AutoBakDataBase() const;
    // Stores it; throws platform::Error when the write is refused.
    void setAutoBakDataBase(int aValue);
    // "AutoUpdate" / "AutoUpdate", default 0.
    int AutoUpdate() const;
    // Stores it; throws platform::Error when the write is refused.
    void setAutoUpdate(int aValue);
    // "Shop" / "ID" deciphered, default empty; throws the cipher's error for a value that isn't hexadecimal,
    // and platform::Error naming the setting when no settings key is configured.
    QString ShopID() const;
    // "DataBase" / "BakPath", default "Bak".
    QString BakPath() const;
    // "DataBase" / "BakPath1", default empty.
    QString BakPath1() const;
    // "Form" / "IsMDI", default 2.
    int MDIStyle() const;
    // Stores it; throws platform::Error when the write is refused.
    void setMDIStyle(int aValue);
    // "DataBase" / "UserName" deciphered; "SYSDBA" when empty or on any error (no settings key included).
    // Never throws.
    QString DBUserName() const;
    // "DataBase" / "Password" deciphered; the deployment's default password when empty or on any error.
    QString DBPassword() const;
    // "DataBase" / "Type", default 0.
    int DataBaseType() const;
    // "DataSnap" / "UserName", plain; empty on any error.
    QString DSUserName() const;
    // "DataSnap" / "Password", plain; empty on any error.
    QString DSPassword() const;
    // "Client" / "ID" deciphered; empty on any error.
    QString ClientID() const;
    // Stores aValue unchanged (already ciphered) in "Client" / "ID"; throws platform::Error when refused.
    void setClientID(const QString& aValue);

    // The database name last resolved for "DataBase" by any instance; empty before the first resolution.
    QString DataBaseFile() const;
    // Stores aValue in "DataBase" / "File"; DataBaseFile() changes only at the next resolution. Throws
    // platform::Error when the write is refused.
    void setDataBaseFile(const QString& aValue);
    // The database name last resolved for "HQ" by any instance; empty before the first resolution.
    QString HQDataBaseFile() const;

    // Resolves "DataBase" and keeps the name for DataBaseFile(); with aIsUpdateRemoteIP publishes this
    // machine's address where the setup says so. Network failures show a message box. Throws the cipher's
    // error for a damaged section, and the name kept stays as it was.
    void SetDataBaseFileName(bool aIsUpdateRemoteIP);
    // As SetDataBaseFileName, with the reports in oMessage instead of boxes.
    void SetDataBaseFileNameNoMsgbox(bool aIsUpdateRemoteIP, QString& oMessage);
    // Resolves "HQ", never publishing, and keeps the name for HQDataBaseFile(); throws as
    // SetDataBaseFileName.
    void SetHQDataBaseFileName();
    // Whether the database server of aSign can be reached (types 0, 2 and 3 without asking the network).
    // Throws the cipher's error for a damaged "Transfer" value or "Path".
    bool GetCanConnectServer(const QString& aSign);
    // As GetCanConnectServer, with a network failure in oMessage instead of a box.
    bool GetCanConnectServerNoMsgbox(const QString& aSign, QString& oMessage);
    // This machine's public address from the web service at "Path" of aSign, or empty text. Throws the
    // cipher's error for a damaged "Path".
    QString GetLocalInternetIP(const QString& aSign);
    // As GetLocalInternetIP, with a network failure in oMessage instead of a box.
    QString GetLocalInternetIPNoMsgbox(const QString& aSign, QString& oMessage);

    // The transfer database's name, user, password and server host, deciphered from "Transfer"; throws the
    // cipher's error for a value that isn't hexadecimal (or the missing key's), the values before it filled.
    void GetTransferDataBaseInfo(QString& oDBS, QString& oUser, QString& oPWD, QString& oServer);
    // The running executable's file version "a.b.c.d"; false and empty text when it has none. Never throws.
    bool GetVersion(QString& oVersion);
    // "HQ" / "AutoUpLoadTime", default empty.
    QString GetAutoUpLoadTime();
    // Makes "Font" / "FontName" (default "宋体") and "FontSize" (default 10) the application's default font
    // when a GUI application exists.
    void SetApplicationDefaultFont();

private:
    // system.ini beside the executable; every accessor, "System.ini" ones included, reaches this one file.
    QString SettingsFile() const;
    // The profile file on SettingsFile(), in the deployment's code page.
    platform::TIniFile SettingsIni() const;
    // The resolver's location of aSign; what it throws reaches the caller.
    QString ResolveDataBaseFileName(const QString& aSign, bool aIsUpdateRemoteIP);
    // As ResolveDataBaseFileName through the resolver's twin, which fills oMessage.
    QString ResolveDataBaseFileNameNoMsgbox(const QString& aSign, bool aIsUpdateRemoteIP, QString& oMessage);

    // A resolver with this component's deployment settings.
    TDataBaseFile Resolver() const;

    QString FAppPath;
    QString FAppName;
    platform::DeploymentSettings FSettings;
};
