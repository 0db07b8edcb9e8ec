#include "platform/SqlDriverRegistry.h"

#include "platform/DeploymentSettings.h"

namespace platform {

std::optional<SqlDriverEntry> findSqlDriver(QStringView driverName, const DeploymentSettings& s)
{
    if (driverName.compare(u"MSSQL", Qt::CaseInsensitive) != 0)
        return std::nullopt;

    // FreeTDS and psqlODBC both read Server, Port, Database, UID and PWD; only FreeTDS knows TDS_Version,
    // which stays out when the deployment gives none. Port stays out unless configured: FreeTDS reads
    // "host,port" and "host\instance" (asking the SQL Server Browser) from Server, and a Port would win.
    const QString port = s.mssqlPort > 0 ? QString::number(s.mssqlPort) : QString();
    return SqlDriverEntry{
        .odbcDriver = s.mssqlOdbcDriver,
        .params =
            {
                {QStringLiteral("HostName"), QStringLiteral("Server"), QString(), false},
                {QStringLiteral("Port"), QStringLiteral("Port"), port, true},
                {QStringLiteral("DataBase"), QStringLiteral("Database"), QString(), false},
                {QStringLiteral("User_Name"), QStringLiteral("UID"), QString(), false},
                {QStringLiteral("Password"), QStringLiteral("PWD"), QString(), false},
                {QStringLiteral("TDS_Version"), QStringLiteral("TDS_Version"), s.mssqlTdsVersion, true},
            },
    };
}

QString odbcAttributeValue(const QString& value)
{
    const bool needsBraces = value.contains(u';') || value.contains(u'{') || value.contains(u'}') ||
                             value.contains(u'=') ||
                             (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needsBraces)
        return value;
    QString quoted = value;
    quoted.replace(u'}', QStringLiteral("}}"));
    return u'{' + quoted + u'}';
}

QString odbcConnectionString(const QString& odbcDriver, const QList<std::pair<QString, QString>>& attributes)
{
    QString text = QStringLiteral("DRIVER=") + odbcAttributeValue(odbcDriver);
    for (const auto& [keyword, value] : attributes)
        text += u';' + keyword + u'=' + odbcAttributeValue(value);
    return text;
}

} // namespace platform
