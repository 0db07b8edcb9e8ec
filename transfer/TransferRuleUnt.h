#pragma once

#include "platform/DeploymentSettings.h"

#include <memory>
#include <QString>

class TTransferDM;

// Client address records of the transfer database (table T_CLIENT), for one operation at a time.
// Each object reads the connection values anew; each operation connects and closes again.
class TTransferRule {
public:
    // Creates the data module with the process's deployment settings (DeploymentSettings::process(), which
    // throws for a malformed quandel.conf); the module sets the connection up (its errors go to the error
    // report).
    TTransferRule();
    // The same with aSettings.
    explicit TTransferRule(const platform::DeploymentSettings& aSettings);
    ~TTransferRule();
    TTransferRule(const TTransferRule&) = delete;
    TTransferRule& operator=(const TTransferRule&) = delete;

    // Stores aIP, with the database server's time, for the client aClientID with password aPassword;
    // true when at least one row was updated. Otherwise false with the reason in oMessage: a missing
    // client, the database's error text, or the time-out message when another session holds the row longer
    // than the statement time-out. Throws nothing of the database's.
    bool UpdateIP(const QString& aClientID, const QString& aPassword, const QString& aIP, QString& oMessage);
    // The address text of the first client row with aClientID and aPassword, empty when none matches or it
    // is null; throws platform::Error with the database's text when the server can't be reached or the
    // query fails, and with the time-out message when it waits longer than the statement time-out.
    QString GetIP(const QString& aClientID, const QString& aPassword);

private:
    std::unique_ptr<TTransferDM> TransferDM;
};
