// The SQL layer against a real PostgreSQL server through its ODBC driver: connecting on first use,
// parameters bound by name as values, rows affected, every row of a query, and the driver's errors.

#include "platform/DeploymentSettings.h"
#include "platform/Error.h"
#include "platform/SqlConnection.h"
#include "platform/SqlDataSet.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/PostgresCluster.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>

using platform::SqlConnection;
using platform::SqlDataSet;

namespace {

using testsupport::errorOf;

} // namespace

class SqlLayerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void connectsAtTheFirstStatementAndClosesOnRequest();
    void execSqlGivesTheRowsAffected();
    void openGivesEveryRowWithFieldsByNameInAnyCase();
    void parametersAreBoundByNameAsValues_data();
    void parametersAreBoundByNameAsValues();
    void emptyTextIsBoundAsTextNotNull();
    void placeholdersInQuotesAndCastsAreNoParameters();
    void parameterMismatchesAreErrors_data();
    void parameterMismatchesAreErrors();
    void driverErrorsCarryTheDriversText_data();
    void driverErrorsCarryTheDriversText();
    void eachConnectionHasItsOwnQtConnectionRemovedWithIt();
    void silentServerFailsAfterTheLoginTimeout();
    void statementWaitingForALockedRowTimesOut_data();
    void statementWaitingForALockedRowTimesOut();

private:
    // A connection to the test database with the given password, and a data set on it.
    void connectAs(const QString& password);

    std::unique_ptr<testsupport::PostgresCluster> m_pg;
    platform::DeploymentSettings m_settings = platform::DeploymentSettings::defaults();
    std::unique_ptr<SqlConnection> m_connection;
    std::unique_ptr<SqlDataSet> m_dataSet;
};

void SqlLayerTest::initTestCase()
{
    try {
        m_pg = std::make_unique<testsupport::PostgresCluster>();
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    m_pg->psql(QStringLiteral("CREATE TABLE items (Id integer, Name varchar(50), Note varchar(50));"
                              "ALTER TABLE items OWNER TO %1")
                   .arg(m_pg->user()));
}

void SqlLayerTest::cleanupTestCase()
{
    m_dataSet.reset();
    m_connection.reset();
    m_pg.reset();
}

void SqlLayerTest::init()
{
    m_settings = m_pg->settings();
    m_settings.sqlStatementTimeoutSeconds = 1;
    m_pg->psql(
        QStringLiteral("DELETE FROM items;"
                       "INSERT INTO items VALUES (1, 'one', NULL), (2, 'two', 'b'), (3, 'three', 'b')"));
    connectAs(m_pg->password());
}

void SqlLayerTest::connectAs(const QString& password)
{
    m_dataSet.reset();
    m_connection = std::make_unique<SqlConnection>(m_settings);
    m_connection->setDriverName(QStringLiteral("MSSQL"));
    m_connection->setParam(QStringLiteral("HostName"), m_pg->host());
    m_connection->setParam(QStringLiteral("DataBase"), m_pg->database());
    m_connection->setParam(QStringLiteral("User_Name"), m_pg->user());
    m_connection->setParam(QStringLiteral("Password"), password);
    m_dataSet = std::make_unique<SqlDataSet>();
    m_dataSet->setConnection(m_connection.get());
}

void SqlLayerTest::connectsAtTheFirstStatementAndClosesOnRequest()
{
    QVERIFY(!m_connection->connected());
    m_dataSet->setCommandText(QStringLiteral("SELECT Name FROM items WHERE Id = :Id"));
    m_dataSet->setParam(QStringLiteral("Id"), QStringLiteral("2"));
    QVERIFY(!m_connection->connected());
    m_dataSet->open();
    QVERIFY(m_connection->connected());
    m_connection->close();
    QVERIFY(!m_connection->connected());
    // The rows outlive the connection.
    QVERIFY(m_dataSet->active());
    QCOMPARE(m_dataSet->rows().text(0, u"name"), QStringLiteral("two"));
    m_dataSet->close();
    QVERIFY(!m_dataSet->active());
    QCOMPARE(m_dataSet->rows().recordCount(), 0);
}

void SqlLayerTest::execSqlGivesTheRowsAffected()
{
    m_dataSet->setCommandText(QStringLiteral("UPDATE items SET Name = Name || '!' WHERE Note = :Note"));
    m_dataSet->setParam(QStringLiteral("Note"), QStringLiteral("b"));
    QCOMPARE(m_dataSet->execSQL(), 2);
    m_dataSet->setParam(QStringLiteral("Note"), QStringLiteral("nothing"));
    QCOMPARE(m_dataSet->execSQL(), 0);
    QCOMPARE(m_pg->psql(QStringLiteral("SELECT string_agg(Name, ',' ORDER BY Id) FROM items")),
             QStringLiteral("one,two!,three!"));
}

void SqlLayerTest::openGivesEveryRowWithFieldsByNameInAnyCase()
{
    m_dataSet->setCommandText(QStringLiteral("SELECT * FROM items ORDER BY Id"));
    m_dataSet->open();
    const platform::SqlRows& rows = m_dataSet->rows();
    QCOMPARE(rows.recordCount(), 3);
    // PostgreSQL folds the names to lower case; they are found all the same.
    QCOMPARE(rows.fieldNames(), (QStringList{"id", "name", "note"}));
    QCOMPARE(rows.text(0, u"NAME"), QStringLiteral("one"));
    QCOMPARE(rows.text(2, u"Name"), QStringLiteral("three"));
    QCOMPARE(rows.text(1, u"ID"), QStringLiteral("2"));
    QCOMPARE(rows.text(0, u"Note"), QString()); // null
    QCOMPARE(errorOf([&] { rows.text(0, u"F_IP"); }), QStringLiteral("Field 'F_IP' not found"));
    QVERIFY(errorOf([&] { rows.text(3, u"Name"); }).has_value());
}

void SqlLayerTest::parametersAreBoundByNameAsValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("quote") << QStringLiteral("O'Brien");
    QTest::newRow("always true") << QStringLiteral("x' OR '1'='1");
    QTest::newRow("second statement") << QStringLiteral("'); DELETE FROM items; --");
    QTest::newRow("placeholder") << QStringLiteral(":Name");
    QTest::newRow("question mark") << QStringLiteral("?");
    QTest::newRow("backslash") << QStringLiteral("a\\'b");
    QTest::newRow("chinese") << QStringLiteral("客户;名称");
}

void SqlLayerTest::parametersAreBoundByNameAsValues()
{
    QFETCH(QString, value);
    m_dataSet->setCommandText(QStringLiteral("INSERT INTO items (Id, Name, Note) VALUES (10, :Name, :Note)"));
    // Set in another order than the text uses them.
    m_dataSet->setParam(QStringLiteral("Note"), value + value);
    m_dataSet->setParam(QStringLiteral("Name"), value);
    QCOMPARE(m_dataSet->execSQL(), 1);

    m_dataSet->setCommandText(
        QStringLiteral("SELECT * FROM items WHERE Name = :Name AND Note = :Name || :Name"));
    m_dataSet->setParam(QStringLiteral("NAME"), value);
    m_dataSet->open();
    QCOMPARE(m_dataSet->rows().recordCount(), 1);
    QCOMPARE(m_dataSet->rows().text(0, u"Name"), value);
    QCOMPARE(m_pg->psql(QStringLiteral("SELECT count(*) FROM items")), QStringLiteral("4"));
    QCOMPARE(m_pg->psql(QStringLiteral("SELECT Note FROM items WHERE Id = 10")), value + value);
}

void SqlLayerTest::emptyTextIsBoundAsTextNotNull()
{
    m_pg->psql(QStringLiteral("INSERT INTO items VALUES (20, '', 'empty')"));
    m_dataSet->setCommandText(QStringLiteral("SELECT Note FROM items WHERE Name = :Name"));
    m_dataSet->setParam(QStringLiteral("Name"), QString()); // a null QString: the empty text still
    m_dataSet->open();
    QCOMPARE(m_dataSet->rows().recordCount(), 1);
    QCOMPARE(m_dataSet->rows().text(0, u"Note"), QStringLiteral("empty"));
}

void SqlLayerTest::placeholdersInQuotesAndCastsAreNoParameters()
{
    m_dataSet->setCommandText(QStringLiteral(
        "SELECT ':Quoted' AS a, :Value::text AS b, \":Ident\" AS c FROM (SELECT 1 AS \":Ident\") t"));
    m_dataSet->setParam(QStringLiteral("Value"), QStringLiteral("v"));
    m_dataSet->open();
    QCOMPARE(m_dataSet->rows().text(0, u"a"), QStringLiteral(":Quoted"));
    QCOMPARE(m_dataSet->rows().text(0, u"b"), QStringLiteral("v"));
    QCOMPARE(m_dataSet->rows().text(0, u"c"), QStringLiteral("1"));
}

void SqlLayerTest::parameterMismatchesAreErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QStringLiteral("SELECT * FROM items WHERE Id = :Id AND Name = :Name")
                             << QStringList{"Id"} << QStringLiteral("No value for parameter 'Name'");
    QTest::newRow("unknown") << QStringLiteral("SELECT * FROM items WHERE Id = :Id")
                             << QStringList{"Id", "Nmae"} << QStringLiteral("Parameter 'Nmae' not found");
}

void SqlLayerTest::parameterMismatchesAreErrors()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, params);
    QFETCH(QString, message);
    m_dataSet->setCommandText(sql);
    for (const QString& name : params)
        m_dataSet->setParam(name, QStringLiteral("1"));
    QCOMPARE(errorOf([&] { m_dataSet->open(); }), message);
    QCOMPARE(errorOf([&] { m_dataSet->execSQL(); }), message);
    // Found before anything reaches the server.
    QVERIFY(!m_connection->connected());
}

void SqlLayerTest::driverErrorsCarryTheDriversText_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("driverText");
    QTest::newRow("bad login") << QStringLiteral("wrong") << QStringLiteral("SELECT 1")
                               << QStringLiteral("password authentication failed for user \"quandel\"");
    QTest::newRow("bad statement") << QString() << QStringLiteral("SELECT * FROM no_such_table")
                                   << QStringLiteral("relation \"no_such_table\" does not exist");
    QTest::newRow("no result") << QString() << QStringLiteral("UPDATE items SET Id = Id")
                               << QStringLiteral("The statement returned no result set");
}

void SqlLayerTest::driverErrorsCarryTheDriversText()
{
    QFETCH(QString, password);
    QFETCH(QString, sql);
    QFETCH(QString, driverText);
    if (!password.isNull())
        connectAs(password);
    m_dataSet->setCommandText(sql);
    const std::optional<QString> error = errorOf([&] { m_dataSet->open(); });
    QVERIFY(error.has_value());
    QVERIFY2(error->contains(driverText), qPrintable(*error));
}

void SqlLayerTest::eachConnectionHasItsOwnQtConnectionRemovedWithIt()
{
    QString first;
    QString second;
    {
        SqlConnection a(m_settings);
        SqlConnection b(m_settings);
        first = a.connectionName();
        second = b.connectionName();
        QVERIFY(first != second);
        QVERIFY(QSqlDatabase::contains(first));
        a.setDriverName(QStringLiteral("MSSQL"));
        a.setParam(QStringLiteral("HostName"), m_pg->host());
        a.setParam(QStringLiteral("DataBase"), m_pg->database());
        a.setParam(QStringLiteral("User_Name"), m_pg->user());
        a.setParam(QStringLiteral("Password"), m_pg->password());
        a.open();
        QVERIFY(a.connected());
        QVERIFY(!b.connected());
    }
    QVERIFY(!QSqlDatabase::contains(first));
    QVERIFY(!QSqlDatabase::contains(second));
    // The server saw the session end.
    QTRY_COMPARE(m_pg->openSessions(), QStringLiteral("0"));
}

// A server that takes the connection and never answers: connecting gives up after the login time-out
// instead of freezing the window.
void SqlLayerTest::silentServerFailsAfterTheLoginTimeout()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0);
    QVERIFY(::listen(fd, 4) == 0); // the kernel completes the handshake; nobody ever speaks
    QVERIFY(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0);

    m_settings.mssqlPort = ntohs(address.sin_port);
    m_settings.sqlLoginTimeoutSeconds = 1;
    connectAs(m_pg->password());
    m_settings = m_pg->settings();
    m_settings.sqlStatementTimeoutSeconds = 1;
    m_dataSet->setCommandText(QStringLiteral("SELECT 1"));
    QVERIFY(errorOf([&] { m_dataSet->open(); }).has_value());
}

void SqlLayerTest::statementWaitingForALockedRowTimesOut_data()
{
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("query");
    QTest::newRow("update of a row another session updates")
        << QStringLiteral("UPDATE items SET Note = 'held' WHERE Id = 2")
        << QStringLiteral("UPDATE items SET Name = :Name WHERE Id = 2") << false;
    QTest::newRow("query of a table another session locks")
        << QStringLiteral("LOCK TABLE items IN ACCESS EXCLUSIVE MODE")
        << QStringLiteral("SELECT * FROM items WHERE Name = :Name") << true;
}

// Another session holds what the statement needs: the statement gives up after the statement time-out
// with a message that says so, instead of freezing the window for as long as the lock lasts.
void SqlLayerTest::statementWaitingForALockedRowTimesOut()
{
    QFETCH(QString, lock);
    QFETCH(QString, sql);
    QFETCH(bool, query);

    SqlConnection holder(m_settings);
    holder.setDriverName(QStringLiteral("MSSQL"));
    holder.setParam(QStringLiteral("HostName"), m_pg->host());
    holder.setParam(QStringLiteral("DataBase"), m_pg->database());
    holder.setParam(QStringLiteral("User_Name"), m_pg->user());
    holder.setParam(QStringLiteral("Password"), m_pg->password());
    QSqlDatabase held = holder.database();
    QVERIFY(held.transaction());
    // Should the time-out fail, the server ends the lock after a while and the test fails instead of hanging.
    QVERIFY(QSqlQuery(held).exec(QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = '30s'")));
    QVERIFY(QSqlQuery(held).exec(lock));

    m_dataSet->setCommandText(sql);
    m_dataSet->setParam(QStringLiteral("Name"), QStringLiteral("two"));
    const std::optional<QString> error = errorOf([&] {
        if (query)
            m_dataSet->open();
        else
            m_dataSet->execSQL();
    });
    QCOMPARE(error, QStringLiteral("数据库操作超时(超过1秒):所需的记录可能正被其他程序占用,请稍后再试"));
    QVERIFY(held.rollback());
    held = QSqlDatabase();

    // The connection is still good once the lock is gone.
    m_dataSet->setCommandText(QStringLiteral("SELECT Name FROM items WHERE Id = 2"));
    m_dataSet->open();
    QCOMPARE(m_dataSet->rows().text(0, u"Name"), QStringLiteral("two"));
}

QTEST_GUILESS_MAIN(SqlLayerTest)
#include "SqlLayerTest.moc"
