#include "platform/SqlConnection.h"

#include "platform/Error.h"
#include "platform/LateLibraryTable.h"

#include <QAtomicInteger>
#include <QSqlError>

namespace platform {

namespace {

QString nextConnectionName()
{
    // The atomic counter keeps names distinct even when connections are created in several
    // threads. It returns the value before the addition, so the first name ends in 0 + 1 = 1.
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("quandel-sql-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

} // namespace

SqlConnection::SqlConnection(const DeploymentSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_connectionName(nextConnectionName())
{
    QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connectionName);
}

SqlConnection::~SqlConnection()
{
    {
        // The inner block ends the life of db before removeDatabase() runs, because Qt warns that
        // the connection is still in use while a copy exists.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void SqlConnection::setDriverName(const QString& driverName)
{
    // The lookup comes before any change, so an unknown name throws with the old driver, its
    // values and an open connection left as they were.
    std::optional<SqlDriverEntry> entry = findSqlDriver(driverName, m_settings);
    if (!entry)
        throw Error(QStringLiteral("Unknown database driver: %1").arg(driverName));
    close();
    m_driverName = driverName;
    m_entry = std::move(*entry);
    // Values set earlier are dropped, even when the same driver is selected again. Afterwards
    // m_values[i] belongs to m_entry.params[i], which the index from paramIndex() relies on.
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
    // An open connection keeps its old value: open() returns early while connected, so a change
    // counts only after close().
    m_values[i] = value;
}

QString SqlConnection::param(const QString& name) const
{
    const int i = paramIndex(name);
    return i < 0 ? QString() : m_values[i];
}

SqlConnection::OpenText SqlConnection::openText() const
{
    if (m_driverName.isEmpty())
        throw Error(QStringLiteral("No database driver is set"));
    // QODBC scans the database name text for ".dsn" (and then reads it as a file DSN) but appends the
    // password text after ";PWD=" unchecked. So only the driver and the database travel in the name; the
    // password and every other attribute follow it, each value quoted, and a host, user or password
    // holding ".dsn" connects like any other.
    QList<std::pair<QString, QString>> head;
    QList<std::pair<QString, QString>> tail;
    QString password;
    for (qsizetype i = 0; i < m_entry.params.size(); ++i) {
        const SqlDriverParam& p = m_entry.params[i];
        if (p.omitWhenEmpty && m_values[i].isEmpty())
            continue;
        if (p.odbcKeyword.compare(u"PWD", Qt::CaseInsensitive) == 0)
            password = m_values[i];
        else if (p.odbcKeyword.compare(u"Database", Qt::CaseInsensitive) == 0)
            head.append({p.odbcKeyword, m_values[i]});
        else
            tail.append({p.odbcKeyword, m_values[i]});
    }
    // The password goes first and without its keyword, since QODBC writes ";PWD=" before it.
    // Password "a;b", host "db1" and user "sa" give "{a;b};Server=db1;UID=sa" when Port and
    // TDS_Version are empty and so left out.
    QString rest = odbcAttributeValue(password);
    for (const auto& [keyword, value] : tail)
        rest += u';' + keyword + u'=' + odbcAttributeValue(value);
    return {odbcConnectionString(m_entry.odbcDriver, head), rest};
}

QString SqlConnection::connectionString() const
{
    const OpenText text = openText();
    return text.databaseName + QStringLiteral(";PWD=") + text.password;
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
    const OpenText text = openText();
    if (text.databaseName.contains(QStringLiteral(".dsn"), Qt::CaseInsensitive)) {
        const QString database = param(QStringLiteral("DataBase"));
        if (database.contains(QStringLiteral(".dsn"), Qt::CaseInsensitive))
            throw Error(QStringLiteral("数据库名\"%1\"含有\".dsn\",无法连接:请换一个数据库名").arg(database));
        throw Error(QStringLiteral("ODBC 驱动名\"%1\"含有\".dsn\",无法连接:请在部署设置中换用驱动的注册名")
                        .arg(m_entry.odbcDriver));
    }
    // Qt loads its ODBC plugin at the first connection: without it nothing connects.
    if (!db.isValid())
        throw Error(missingModuleMessage(late::qtOdbc));
    db.setDatabaseName(text.databaseName);
    db.setUserName(QString());
    db.setPassword(text.password);
    // The window waits for the connection: a server that never answers must not freeze it for minutes.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(m_settings.sqlLoginTimeoutSeconds));
    if (!db.open()) {
        QString message = sqlErrorText(db.lastError());
        // unixODBC's words for a driver that isn't registered, or whose library isn't there.
        if (m_entry.odbcDriver.compare(u"FreeTDS", Qt::CaseInsensitive) == 0 &&
            (message.contains(u"Can't open lib") || message.contains(u"Data source name not found")))
            message += u'\n' + missingModuleMessage(late::freeTds);
        throw Error(message);
    }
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
