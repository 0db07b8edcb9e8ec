// The driver registry and the ODBC connection string: no value can add or change an attribute.

#include "platform/DeploymentSettings.h"
#include "platform/Error.h"
#include "platform/SqlConnection.h"
#include "platform/SqlDriverRegistry.h"
#include "tests/support/ErrorOf.h"

#include <QTest>

#include <optional>

namespace {

using testsupport::errorOf;

} // namespace

class ConnectionStringTest : public QObject {
    Q_OBJECT

private slots:
    void valuesAreQuotedOnlyWhenTheyMustBe_data();
    void valuesAreQuotedOnlyWhenTheyMustBe();
    void mssqlStandsForTheDeploymentsDriver_data();
    void mssqlStandsForTheDeploymentsDriver();
    void registryDefaultsAreTakenWhenTheDriverIsSet();
    void unknownDriversAndParametersAreErrors();
    void aValueThatQodbcWouldTakeForAFileDsnIsRefused();
};

void ConnectionStringTest::valuesAreQuotedOnlyWhenTheyMustBe_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("host") << QStringLiteral("db.example.com") << QStringLiteral("db.example.com");
    QTest::newRow("address") << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.1");
    QTest::newRow("instance") << QStringLiteral("host\\SQLEXPRESS") << QStringLiteral("host\\SQLEXPRESS");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("inner blank") << QStringLiteral("my shop") << QStringLiteral("my shop");
    QTest::newRow("chinese") << QStringLiteral("门店") << QStringLiteral("门店");
    QTest::newRow("quote") << QStringLiteral("it's") << QStringLiteral("it's");
    QTest::newRow("semicolon") << QStringLiteral("a;b") << QStringLiteral("{a;b}");
    QTest::newRow("added attribute") << QStringLiteral("x;Server=evil") << QStringLiteral("{x;Server=evil}");
    QTest::newRow("equals") << QStringLiteral("a=b") << QStringLiteral("{a=b}");
    QTest::newRow("open brace") << QStringLiteral("a{b") << QStringLiteral("{a{b}");
    QTest::newRow("close brace") << QStringLiteral("a}b") << QStringLiteral("{a}}b}");
    QTest::newRow("brace escape") << QStringLiteral("};UID=sa;{") << QStringLiteral("{}};UID=sa;{}");
    QTest::newRow("braced already") << QStringLiteral("{x}") << QStringLiteral("{{x}}}");
    QTest::newRow("leading blank") << QStringLiteral(" pw") << QStringLiteral("{ pw}");
    QTest::newRow("trailing blank") << QStringLiteral("pw ") << QStringLiteral("{pw }");
    QTest::newRow("trailing tab") << QStringLiteral("pw\t") << QStringLiteral("{pw\t}");
    QTest::newRow("only blank") << QStringLiteral(" ") << QStringLiteral("{ }");
}

void ConnectionStringTest::valuesAreQuotedOnlyWhenTheyMustBe()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(platform::odbcAttributeValue(value), expected);
}

void ConnectionStringTest::mssqlStandsForTheDeploymentsDriver_data()
{
    QTest::addColumn<QString>("odbcDriver");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("tdsVersion");
    QTest::addColumn<QStringList>("values"); // HostName, DataBase, User_Name, Password
    QTest::addColumn<QString>("expected");
    QTest::newRow("FreeTDS") << QStringLiteral("FreeTDS") << 1433 << QStringLiteral("7.4")
                             << QStringList{"sql.example.com", "Transfer", "sa", "s3cret"}
                             << QStringLiteral(
                                    "DRIVER=FreeTDS;Server=sql.example.com;Port=1433;Database=Transfer;"
                                    "UID=sa;PWD=s3cret;TDS_Version=7.4");
    QTest::newRow("PostgreSQL") << QStringLiteral("PostgreSQL Unicode") << 54321 << QString()
                                << QStringList{"127.0.0.1", "transfer", "quandel", " Pa;ss{w}or=d "}
                                << QStringLiteral("DRIVER=PostgreSQL Unicode;Server=127.0.0.1;Port=54321;"
                                                  "Database=transfer;UID=quandel;PWD={ Pa;ss{w}}or=d }");
    QTest::newRow("no port") << QStringLiteral("FreeTDS") << 0 << QStringLiteral("7.4")
                             << QStringList{"h", "d", "u", "p"}
                             << QStringLiteral(
                                    "DRIVER=FreeTDS;Server=h;Database=d;UID=u;PWD=p;TDS_Version=7.4");
    QTest::newRow("empty values") << QStringLiteral("FreeTDS") << 1433 << QStringLiteral("7.4")
                                  << QStringList{"", "", "", ""}
                                  << QStringLiteral("DRIVER=FreeTDS;Server=;Port=1433;Database=;UID=;PWD=;"
                                                    "TDS_Version=7.4");
    QTest::newRow("hostile values")
        << QStringLiteral("FreeTDS") << 1433 << QStringLiteral("7.4")
        << QStringList{"h;Port=1", "d;Database=master", "u;UID=sa", "p}=;TDS_Version=4.2"}
        << QStringLiteral("DRIVER=FreeTDS;Server={h;Port=1};Port=1433;Database={d;Database=master};"
                          "UID={u;UID=sa};PWD={p}}=;TDS_Version=4.2};TDS_Version=7.4");
    QTest::newRow("driver with braces")
        << QStringLiteral("{My Driver}") << 1 << QString() << QStringList{"h", "d", "u", "p"}
        << QStringLiteral("DRIVER={{My Driver}}};Server=h;Port=1;Database=d;"
                          "UID=u;PWD=p");
}

void ConnectionStringTest::mssqlStandsForTheDeploymentsDriver()
{
    QFETCH(QString, odbcDriver);
    QFETCH(int, port);
    QFETCH(QString, tdsVersion);
    QFETCH(QStringList, values);
    QFETCH(QString, expected);

    platform::DeploymentSettingsGuard guard;
    platform::DeploymentSettings& settings = platform::DeploymentSettings::current();
    settings.mssqlOdbcDriver = odbcDriver;
    settings.mssqlPort = port;
    settings.mssqlTdsVersion = tdsVersion;

    platform::SqlConnection connection;
    connection.setDriverName(QStringLiteral("MSSQL"));
    connection.setParam(QStringLiteral("HostName"), values[0]);
    connection.setParam(QStringLiteral("DataBase"), values[1]);
    connection.setParam(QStringLiteral("User_Name"), values[2]);
    connection.setParam(QStringLiteral("Password"), values[3]);
    QCOMPARE(connection.connectionString(), expected);
}

void ConnectionStringTest::registryDefaultsAreTakenWhenTheDriverIsSet()
{
    platform::DeploymentSettingsGuard guard;
    platform::DeploymentSettings& settings = platform::DeploymentSettings::current();
    settings.mssqlOdbcDriver = QStringLiteral("FreeTDS");
    settings.mssqlPort = 1433;
    settings.mssqlTdsVersion = QStringLiteral("7.4");

    platform::SqlConnection connection;
    QCOMPARE(errorOf([&] { connection.connectionString(); }), QStringLiteral("No database driver is set"));
    connection.setDriverName(QStringLiteral("mssql"));
    QCOMPARE(connection.param(QStringLiteral("port")), QStringLiteral("1433"));
    QCOMPARE(connection.param(QStringLiteral("TDS_Version")), QStringLiteral("7.4"));
    connection.setParam(QStringLiteral("hostname"), QStringLiteral("h"));
    QCOMPARE(connection.param(QStringLiteral("HostName")), QStringLiteral("h"));

    // Later changes of the settings don't reach a connection whose driver is set.
    settings.mssqlPort = 2000;
    QVERIFY(connection.connectionString().contains(QStringLiteral(";Port=1433;")));
    // Setting the driver again starts from the defaults in force.
    connection.setDriverName(QStringLiteral("MSSQL"));
    QCOMPARE(connection.param(QStringLiteral("HostName")), QString());
    QCOMPARE(connection.param(QStringLiteral("Port")), QStringLiteral("2000"));
}

void ConnectionStringTest::unknownDriversAndParametersAreErrors()
{
    platform::SqlConnection connection;
    QCOMPARE(errorOf([&] { connection.setDriverName(QStringLiteral("Oracle")); }),
             QStringLiteral("Unknown database driver: Oracle"));
    QCOMPARE(errorOf([&] { connection.setParam(QStringLiteral("HostName"), QStringLiteral("h")); }),
             QStringLiteral("Unknown connection parameter: HostName"));
    connection.setDriverName(QStringLiteral("MSSQL"));
    QCOMPARE(
        errorOf([&] { connection.setParam(QStringLiteral("Trusted_Connection"), QStringLiteral("yes")); }),
        QStringLiteral("Unknown connection parameter: Trusted_Connection"));
}

void ConnectionStringTest::aValueThatQodbcWouldTakeForAFileDsnIsRefused()
{
    platform::SqlConnection connection;
    connection.setDriverName(QStringLiteral("MSSQL"));
    connection.setParam(QStringLiteral("HostName"), QStringLiteral("sql.DSNhost.example"));
    QCOMPARE(errorOf([&] { connection.open(); }),
             QStringLiteral("The Qt ODBC driver can't connect with a value that contains \".dsn\""));
    QVERIFY(!connection.connected());
}

QTEST_GUILESS_MAIN(ConnectionStringTest)
#include "ConnectionStringTest.moc"
