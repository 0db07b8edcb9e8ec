#pragma once

#include "platform/DeploymentSettings.h"

#include <QObject>

namespace platform {
class SqlConnection;
class SqlDataSet;
} // namespace platform

// The data module of the transfer database: the connection to it and the statement that runs on it.
// Creating it sets the connection up from the settings file's section "Transfer"; it connects only
// when a statement first runs.
class TTransferDM : public QObject {
    Q_OBJECT
public:
    // Builds the components and runs DataModuleCreate with the process's deployment settings
    // (DeploymentSettings::process(), which throws for a malformed quandel.conf); an error in
    // DataModuleCreate goes to the application's error report and the module is made all the same. aOwner,
    // when given, frees the module with itself.
    explicit TTransferDM(QObject* aOwner = nullptr);
    // The same with aSettings: the settings key, the "MSSQL" driver and the time-outs of the connection.
    explicit TTransferDM(const platform::DeploymentSettings& aSettings, QObject* aOwner = nullptr);
    // Runs DataModuleDestroy; the components go with the module.
    ~TTransferDM() override;

    // The connection to the transfer database (owned by the module).
    platform::SqlConnection* scnnMain;
    // The statement on scnnMain whose text each operation replaces (owned by the module).
    platform::SqlDataSet* sdsExec;

    // Set-up: reads the four "Transfer" values through a settings component and gives them to the
    // "MSSQL" driver of scnnMain. Throws platform::Error "设置时数据库打开了,请重新编译!!" when scnnMain
    // is connected, and whatever reading the settings throws.
    void DataModuleCreate();
    // Closes every connection and data set of the module. Never throws.
    void DataModuleDestroy();

private:
    // Points every data set of the module at scnnMain.
    void AttachDataSets();

    platform::DeploymentSettings FSettings;
};
