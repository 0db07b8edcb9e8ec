#pragma once

#include <optional>
#include <QList>
#include <QString>
#include <QStringView>
#include <utility>

namespace platform {

struct DeploymentSettings;

// One connection parameter that a database driver knows, and the ODBC attribute that carries it.
struct SqlDriverParam {
    QString name;         // the parameter's name on the connection ("HostName", "User_Name", ...)
    QString odbcKeyword;  // its ODBC connection string keyword ("Server", "UID", ...)
    QString defaultValue; // its value until the connection sets one
    bool omitWhenEmpty;   // an empty value leaves the attribute out, so the ODBC driver's default holds
};

// What a database driver name stands for: the ODBC driver and the parameters with their defaults.
struct SqlDriverEntry {
    QString odbcDriver;           // the ODBC driver as odbcinst.ini registers it ("FreeTDS", ...)
    QList<SqlDriverParam> params; // in the order the connection string lists them
};

// The entry of driverName (case-insensitive; "MSSQL" is the one known) with the defaults that settings
// give it; std::nullopt for a name this registry doesn't know.
std::optional<SqlDriverEntry> findSqlDriver(QStringView driverName, const DeploymentSettings& settings);

// value as an ODBC connection string value: in braces, with "}" doubled, when it holds ";", "{", "}", "="
// or leading or trailing blanks; otherwise as it is, since some drivers read braces literally.
QString odbcAttributeValue(const QString& value);

// "DRIVER=...;Keyword=value;..." for odbcDriver and the attributes in their order, each value quoted by
// odbcAttributeValue.
QString odbcConnectionString(const QString& odbcDriver, const QList<std::pair<QString, QString>>& attributes);

} // namespace platform
