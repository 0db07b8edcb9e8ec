#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Values of one installation that the source never fixes: they come from build options and tests may set
// them.
struct DeploymentSettings {
    int codePage;               // ANSI code page of files and ciphered texts (936 GBK, 65001 UTF-8, ...)
    QByteArray settingsKey;     // key of the ciphered values in system.ini, 8-bit characters
    QString defaultDbPassword;  // what DBPassword gives when system.ini holds none
    int httpConnectTimeoutMs;   // connect time-out of one web service request
    int httpTimeoutMs;          // total time-out of one web service request
    QString networkTestSite;    // web site that the network failure message asks the user to open
    QString mssqlOdbcDriver;    // ODBC driver that the database driver name "MSSQL" stands for
    int mssqlPort;              // its default port
    QString mssqlTdsVersion;    // its TDS protocol version; empty sends none
    int sqlLoginTimeoutSeconds; // how long connecting to a database server may take

    // The values the build was configured with.
    static DeploymentSettings defaults();
    // The process-wide values in force; tests assign to them.
    static DeploymentSettings& current();
};

// Restores the process-wide values when it goes out of scope; for tests that change them.
class DeploymentSettingsGuard {
public:
    DeploymentSettingsGuard() : m_saved(DeploymentSettings::current()) {}
    ~DeploymentSettingsGuard() { DeploymentSettings::current() = m_saved; }
    DeploymentSettingsGuard(const DeploymentSettingsGuard&) = delete;
    DeploymentSettingsGuard& operator=(const DeploymentSettingsGuard&) = delete;

private:
    DeploymentSettings m_saved;
};

} // namespace platform
