#pragma once

#include <QString>

// Where a database lies, from the location and transfer sections of a settings file. Holds nothing between
// calls: make one for an operation and free it afterwards.
class TDataBaseFile {
public:
    // Fills oDBS, oUser, oPWD and oServer, in that order, with "Transfer" / "DBS", "User", "PWD" and "SERVER"
    // of aIniFile deciphered under the settings key (empty when missing). Throws the cipher's error for a
    // value that isn't hexadecimal; the values before it stay filled, the later ones empty.
    void GetTransferDataBaseInfo(const QString& aIniFile, QString& oDBS, QString& oUser, QString& oPWD,
                                 QString& oServer);
};
