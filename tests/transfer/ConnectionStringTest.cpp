// The driver registry and the ODBC connection string: no value can add or change an attribute.

#include "platform/DeploymentSettings.h"
#include "platform/Error.h"
#include "platform/SqlConnection.h"
#include "platform/SqlDriverRegistry.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/PostgresCluster.h"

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
    void onlyADatabaseNameThatQodbcWouldTakeForAFileDsnIsRefused_data();
    void onlyADatabaseNameThatQodbcWouldTakeForAFileDsnIsRefused();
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
    // Qt's ODBC driver gets the driver and the database as the name, and the rest after ";PWD=".
    QTest::newRow("FreeTDS, no port: the server text decides")
        << QStringLiteral("FreeTDS") << 0 << QStringLiteral("7.4")
        << QStringList{"sql.example.com", "Transfer", "sa", "s3cret"}
        << QStringLiteral("DRIVER=FreeTDS;Database=Transfer;PWD=s3cret;Server=sql.example.com;UID=sa;"
                          "TDS_Version=7.4");
    QTest::newRow("FreeTDS, named instance")
        << QStringLiteral("FreeTDS") << 0 << QStringLiteral("7.4")
        << QStringList{"SHOPSRV\\SQLEXPRESS", "Transfer", "sa", "pw"}
        << QStringLiteral("DRIVER=FreeTDS;Database=Transfer;PWD=pw;Server=SHOPSRV\\SQLEXPRESS;UID=sa;"
                          "TDS_Version=7.4");
    QTest::newRow("FreeTDS, port in the server text")
        << QStringLiteral("FreeTDS") << 0 << QStringLiteral("7.4")
        << QStringList{"192.0.2.10,14330", "Transfer", "sa", "pw"}
        << QStringLiteral("DRIVER=FreeTDS;Database=Transfer;PWD=pw;Server=192.0.2.10,14330;UID=sa;"
                          "TDS_Version=7.4");
    QTest::newRow("FreeTDS, configured port")
        << QStringLiteral("FreeTDS") << 1433 << QStringLiteral("7.4") << QStringList{"h", "d", "u", "p"}
        << QStringLiteral("DRIVER=FreeTDS;Database=d;PWD=p;Server=h;Port=1433;UID=u;TDS_Version=7.4");
    QTest::newRow("PostgreSQL") << QStringLiteral("PostgreSQL Unicode") << 54321 << QString()
                                << QStringList{"127.0.0.1", "transfer", "quandel", " Pa;ss{w}or=d "}
                                << QStringLiteral(
                                       "DRIVER=PostgreSQL Unicode;Database=transfer;"
                                       "PWD={ Pa;ss{w}}or=d };Server=127.0.0.1;Port=54321;UID=quandel");
    QTest::newRow("empty values") << QStringLiteral("FreeTDS") << 1433 << QStringLiteral("7.4")
                                  << QStringList{"", "", "", ""}
                                  << QStringLiteral("DRIVER=FreeTDS;Database=;PWD=;Server=;Port=1433;UID=;"
                                                    "TDS_Version=7.4");
    QTest::newRow("hostile values")
        << QStringLiteral("FreeTDS") << 1433 << QStringLiteral("7.4")
        << QStringList{"h;Port=1", "d;Database=master", "u;UID=sa", "p}=;TDS_Version=4.2"}
        << QStringLiteral("DRIVER=FreeTDS;Database={d;Database=master};PWD={p}}=;TDS_Version=4.2};"
                          "Server={h;Port=1};Port=1433;UID={u;UID=sa};TDS_Version=7.4");
    QTest::newRow("driver with braces")
        << QStringLiteral("{My Driver}") << 1 << QString() << QStringList{"h", "d", "u", "p"}
        << QStringLiteral("DRIVER={{My Driver}}};Database=d;PWD=p;Server=h;Port=1;UID=u");
}

void ConnectionStringTest::mssqlStandsForTheDeploymentsDriver()
{
    QFETCH(QString, odbcDriver);
    QFETCH(int, port);
    QFETCH(QString, tdsVersion);
    QFETCH(QStringList, values);
    QFETCH(QString, expected);

    platform::DeploymentSettings settings = platform::DeploymentSettings::defaults();
    settings.mssqlOdbcDriver = odbcDriver;
    settings.mssqlPort = port;
    settings.mssqlTdsVersion = tdsVersion;

    platform::SqlConnection connection(settings);
    connection.setDriverName(QStringLiteral("MSSQL"));
    connection.setParam(QStringLiteral("HostName"), values[0]);
    connection.setParam(QStringLiteral("DataBase"), values[1]);
    connection.setParam(QStringLiteral("User_Name"), values[2]);
    connection.setParam(QStringLiteral("Password"), values[3]);
    QCOMPARE(connection.connectionString(), expected);
}

void ConnectionStringTest::registryDefaultsAreTakenWhenTheDriverIsSet()
{
    platform::DeploymentSettings settings = platform::DeploymentSettings::defaults();
    settings.mssqlOdbcDriver = QStringLiteral("FreeTDS");
    settings.mssqlPort = 1433;
    settings.mssqlTdsVersion = QStringLiteral("7.4");

    platform::SqlConnection connection(settings);
    QCOMPARE(errorOf([&] { connection.connectionString(); }), QStringLiteral("No database driver is set"));
    connection.setDriverName(QStringLiteral("mssql"));
    QCOMPARE(connection.param(QStringLiteral("port")), QStringLiteral("1433"));
    QCOMPARE(connection.param(QStringLiteral("TDS_Version")), QStringLiteral("7.4"));
    connection.setParam(QStringLiteral("hostname"), QStringLiteral("h"));
    QCOMPARE(connection.param(QStringLiteral("HostName")), QStringLiteral("h"));
    // Setting the driver again starts from the defaults.
    connection.setDriverName(QStringLiteral("MSSQL"));
    QCOMPARE(connection.param(QStringLiteral("HostName")), QString());

    // Without a configured port none is sent.
    settings.mssqlPort = 0;
    platform::SqlConnection unported(settings);
    unported.setDriverName(QStringLiteral("MSSQL"));
    QCOMPARE(unported.param(QStringLiteral("Port")), QString());
    QVERIFY(!unported.connectionString().contains(QStringLiteral("Port=")));
}

void ConnectionStringTest::unknownDriversAndParametersAreErrors()
{
    platform::SqlConnection connection(platform::DeploymentSettings::defaults());
    QCOMPARE(errorOf([&] { connection.setDriverName(QStringLiteral("Oracle")); }),
             QStringLiteral("Unknown database driver: Oracle"));
    QCOMPARE(errorOf([&] { connection.setParam(QStringLiteral("HostName"), QStringLiteral("h")); }),
             QStringLiteral("Unknown connection parameter: HostName"));
    connection.setDriverName(QStringLiteral("MSSQL"));
    QCOMPARE(
        errorOf([&] { connection.setParam(QStringLiteral("Trusted_Connection"), QStringLiteral("yes")); }),
        QStringLiteral("Unknown connection parameter: Trusted_Connection"));
}

void ConnectionStringTest::onlyADatabaseNameThatQodbcWouldTakeForAFileDsnIsRefused_data()
{
    // Qt's ODBC driver reads a database name holding ".dsn" as a file DSN. Only the database name reaches
    // that check; the other values travel past it.
    QTest::addColumn<int>("field"); // index into HostName, DataBase, User_Name, Password
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("refused");
    QTest::newRow("database") << 1 << QStringLiteral("transfer.dsn") << true;
    QTest::newRow("database, upper case") << 1 << QStringLiteral("Shop.DSN.bak") << true;
    // Loopback only: the port after the comma holds the ".dsn" (FreeTDS reads it as 1, the Port wins).
    QTest::newRow("host") << 0 << QStringLiteral("127.0.0.1,1.dsn") << false;
    QTest::newRow("user") << 2 << QStringLiteral("ops.dsn") << false;
    QTest::newRow("password") << 3 << QStringLiteral("p.DSN;x") << false;
}

void ConnectionStringTest::onlyADatabaseNameThatQodbcWouldTakeForAFileDsnIsRefused()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(bool, refused);
    platform::DeploymentSettings settings = platform::DeploymentSettings::defaults();
    settings.sqlLoginTimeoutSeconds = 1;
    // A port that refuses at once: an accepted value fails with the driver's text instead.
    testsupport::RefusingPort refusing;
    settings.mssqlOdbcDriver = QStringLiteral("FreeTDS");
    settings.mssqlPort = refusing.port();

    platform::SqlConnection connection(settings);
    connection.setDriverName(QStringLiteral("MSSQL"));
    QStringList values{"127.0.0.1", "transfer", "sa", "pw"};
    values[field] = value;
    connection.setParam(QStringLiteral("HostName"), values[0]);
    connection.setParam(QStringLiteral("DataBase"), values[1]);
    connection.setParam(QStringLiteral("User_Name"), values[2]);
    connection.setParam(QStringLiteral("Password"), values[3]);
    const std::optional<QString> error = errorOf([&] { connection.open(); });
    QVERIFY(error.has_value());
    const QString dsnRefusal =
        QStringLiteral("数据库名\"%1\"含有\".dsn\",无法连接:请换一个数据库名").arg(value);
    if (refused)
        QCOMPARE(*error, dsnRefusal);
    else // it reached FreeTDS, which found nobody listening
        QVERIFY2(error->contains(QStringLiteral("[FreeTDS]")), qPrintable(*error));
    QVERIFY(!connection.connected());
}

QTEST_GUILESS_MAIN(ConnectionStringTest)
#include "ConnectionStringTest.moc"
