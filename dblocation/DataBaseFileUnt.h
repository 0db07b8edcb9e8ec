#pragma once

#include "platform/DeploymentSettings.h"

#include <QString>

// Where a database lies, from the location and transfer sections of a settings file. Holds nothing between
// calls but its deployment settings: make one for an operation and free it afterwards. aIniFile is the
// settings file's full path, aSign the name of the location section ("DataBase", "HQ", ...).
class TDataBaseFile {
public:
    // A resolver with the process's deployment settings (DeploymentSettings::process(), which throws for a
    // malformed quandel.conf).
    TDataBaseFile();
    // A resolver with aSettings: their key and code page for the ciphered values, and for the lookup client
    // and transfer database that it makes.
    explicit TDataBaseFile(platform::DeploymentSettings aSettings);

    // Fills oDBS, oUser, oPWD and oServer, in that order, with "Transfer" / "DBS", "User", "PWD" and "SERVER"
    // of aIniFile deciphered under the settings key (empty when missing). Throws the cipher's error for a
    // value that isn't hexadecimal, and platform::Error naming the setting for a value when no settings key
    // is configured; the values before it stay filled, the later ones empty.
    void GetTransferDataBaseInfo(const QString& aIniFile, QString& oDBS, QString& oUser, QString& oPWD,
                                 QString& oServer);

    // The database location of aSign by its "Type": "File", or a server address (web service, transfer
    // database or operator) followed by "File1". With aIsUpdateRemoteIP and the sign "DataBase" types 2
    // and 3 also publish this machine's address. Network failures show a message box. Throws the cipher's
    // error for a ciphered value of the section that isn't hexadecimal (any Type but 0).
    QString GetDataBaseFileName(const QString& aIniFile, const QString& aSign, bool aIsUpdateRemoteIP);
    // As GetDataBaseFileName, with the reports in oMessage instead of boxes; type 1 then doesn't ask the
    // operator, and type 3 leaves the outcome of storing the address in oMessage.
    QString GetDataBaseFileNameNoMsgbox(const QString& aIniFile, const QString& aSign, bool aIsUpdateRemoteIP,
                                        QString& oMessage);

    // True for types 0, 2 and 3 (no request); otherwise true when the transfer database has a server and
    // GetLocalInternetIP gives an address. A missing "Type" counts as 5. Throws the cipher's error for a
    // "Transfer" value or a "Path" that isn't hexadecimal.
    bool GetCanConnectServer(const QString& aIniFile, const QString& aSign);
    // As GetCanConnectServer, with a network failure in oMessage instead of a box.
    bool GetCanConnectServerNoMsgbox(const QString& aIniFile, const QString& aSign, QString& oMessage);

    // This machine's public address as the web service at "Path" of aSign sees it; empty text, without a
    // request, when "Path" is empty, and on any failure. Throws the cipher's error for a "Path" that isn't
    // hexadecimal.
    QString GetLocalInternetIP(const QString& aIniFile, const QString& aSign);
    // As GetLocalInternetIP, with a network failure in oMessage instead of a box.
    QString GetLocalInternetIPNoMsgbox(const QString& aIniFile, const QString& aSign, QString& oMessage);

private:
    platform::DeploymentSettings FSettings;
};
