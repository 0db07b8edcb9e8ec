#include "platform/DeploymentSettings.h"

namespace platform {

DeploymentSettings DeploymentSettings::defaults()
{
    return DeploymentSettings{
        .codePage = QUANDEL_CODE_PAGE,
        .settingsKey = QByteArray(QUANDEL_SETTINGS_KEY),
        .defaultDbPassword = QString::fromUtf8(QUANDEL_DEFAULT_DB_PASSWORD),
        .httpConnectTimeoutMs = QUANDEL_HTTP_CONNECT_TIMEOUT_MS,
        .httpTimeoutMs = QUANDEL_HTTP_TIMEOUT_MS,
        .networkTestSite = QString::fromUtf8(QUANDEL_NETWORK_TEST_SITE),
        .mssqlOdbcDriver = QString::fromUtf8(QUANDEL_MSSQL_ODBC_DRIVER),
        .mssqlPort = QUANDEL_MSSQL_PORT,
        .mssqlTdsVersion = QString::fromUtf8(QUANDEL_MSSQL_TDS_VERSION),
        .sqlLoginTimeoutSeconds = QUANDEL_SQL_LOGIN_TIMEOUT_S,
    };
}

DeploymentSettings& DeploymentSettings::current()
{
    static DeploymentSettings settings = defaults();
    return settings;
}

} // namespace platform
