#include "platform/SqlConnection.h"

#include "platform/DeploymentSettings.h"
#include "platform/Error.h"

#include <QAtomicInteger>
#include <QSqlError>

namespace platform {

namespace {

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("quandel-sql-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

} // namespace

SqlConnection::SqlConnection(QObject* parent) : QObject(parent), m_connectionName(nextConnectionName())
{
    QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connectionName);
}

SqlConnection::~SqlConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void SqlConnection::setDriverName(const QString& driverName)
{
    std::optional<SqlDriverEntry> entry = findSqlDriver(driverName);
    if (!entry)
        throw Error(QStringLiteral("Unknown database driver: %1").arg(driverName));
    close();
    m_driverName = driverName;
    m_entry = std::move(*entry);
    m_values.clear();
    for (const SqlDriverParam& p : m_entry.params)
        m_values.append(p.defaultValue);
}

int SqlConnection::paramIndex(const QString& name) const
{
    for (qsizetype i = 0; i < m_entry.params.size(); ++i) {
        if (m_entry.params[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void SqlConnection::setParam(const QString& name, const QString& value)
{
    const int i = paramIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("Unknown connection parameter: %1").arg(name));
    m_values[i] = value;
}

QString SqlConnection::param(const QString& name) const
{
    const int i = paramIndex(name);
    return i < 0 ? QString() : m_values[i];
}

QString SqlConnection::connectionString() const
{
    if (m_driverName.isEmpty())
        throw Error(QStringLiteral("No database driver is set"));
    QList<std::pair<QString, QString>> attributes;
    for (qsizetype i = 0; i < m_entry.params.size(); ++i) {
        const SqlDriverParam& p = m_entry.params[i];
        if (p.omitWhenEmpty && m_values[i].isEmpty())
            continue;
        attributes.append({p.odbcKeyword, m_values[i]});
    }
    return odbcConnectionString(m_entry.odbcDriver, attributes);
}

bool SqlConnection::connected() const
{
    return QSqlDatabase::database(m_connectionName, false).isOpen();
}

void SqlConnection::open()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen())
        return;
    const QString text = connectionString();
    // QODBC takes a database name that holds ".dsn" anywhere for a file DSN and prefixes "FILEDSN=";
    // say so plainly instead of letting the driver manager report a missing data source.
    if (text.contains(QStringLiteral(".dsn"), Qt::CaseInsensitive)) {
        throw Error(QStringLiteral("The Qt ODBC driver can't connect with a value that contains \".dsn\""));
    }
    // User and password stay inside the connection string, where they are quoted: QODBC appends its own
    // user and password unquoted.
    db.setDatabaseName(text);
    db.setUserName(QString());
    db.setPassword(QString());
    // The window waits for the connection: a server that never answers must not freeze it for minutes.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1")
                             .arg(DeploymentSettings::current().sqlLoginTimeoutSeconds));
    if (!db.open())
        throw Error(sqlErrorText(db.lastError()));
}

void SqlConnection::close()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen())
        db.close();
}

QSqlDatabase SqlConnection::database()
{
    open();
    return QSqlDatabase::database(m_connectionName, false);
}

QString sqlErrorText(const QSqlError& error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.driverText().trimmed() : text;
}

} // namespace platform
