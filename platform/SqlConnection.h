#pragma once

#include "platform/DeploymentSettings.h"
#include "platform/SqlDriverRegistry.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

class QSqlError;

namespace platform {

// A database connection over ODBC (Qt's QODBC driver). Parameters are named as the driver registry
// lists them ("HostName", "DataBase", "User_Name", "Password", ...); it never asks for a login, opens
// when a data set first needs it, and its Qt connection is removed when the object dies.
class SqlConnection : public QObject {
    Q_OBJECT
public:
    // A connection whose drivers, login time-out and statement time-out are those of settings.
    explicit SqlConnection(const DeploymentSettings& settings, QObject* parent = nullptr);
    ~SqlConnection() override;

    // Selects the driver (e.g. "MSSQL") and loads its parameters with the registry's defaults for the
    // settings; throws Error for a driver the registry doesn't know. Closes the connection first.
    void setDriverName(const QString& driverName);
    // The driver selected, or empty text.
    QString driverName() const { return m_driverName; }

    // Sets a parameter of the driver; throws Error for a name the driver doesn't know (any case).
    void setParam(const QString& name, const QString& value);
    // The value of a parameter (any case), or empty text.
    QString param(const QString& name) const;

    // The ODBC connection string the parameters make, as the driver manager receives it; throws Error when
    // no driver is selected.
    QString connectionString() const;

    // How long one statement on this connection may wait for the server, in seconds.
    int statementTimeoutSeconds() const { return m_settings.sqlStatementTimeoutSeconds; }

    // Whether the connection is open.
    bool connected() const;
    // Opens the connection unless it is open; throws Error with the driver's text on failure, and for a
    // database name that holds ".dsn", which Qt's ODBC driver would take for a file DSN.
    void open();
    // Closes the connection; does nothing when it is closed.
    void close();

    // The open Qt connection, opened first when needed (throws as open); for a data set's statement,
    // not to be kept beyond it (the connection can't be removed while a copy lives).
    QSqlDatabase database();

    // The Qt connection name, unique in the process.
    QString connectionName() const { return m_connectionName; }

private:
    // The two texts that QODBC joins into the connection string; see open().
    struct OpenText {
        QString databaseName;
        QString password;
    };
    OpenText openText() const;
    int paramIndex(const QString& name) const;

    DeploymentSettings m_settings;
    QString m_connectionName;
    QString m_driverName;
    SqlDriverEntry m_entry;
    QList<QString> m_values; // parallel to m_entry.params
};

// The driver's own text of a Qt SQL error, or Qt's text when the driver gave none.
QString sqlErrorText(const QSqlError& error);

} // namespace platform
