// What the operator reads when a module that the transfer database loads at its first connection is missing:
// its name and the Debian package to install. Built twice: with Qt's plugins out of reach (no ODBC plugin),
// and with unixODBC reading an empty odbcinst.ini (no FreeTDS).

#include "platform/DeploymentSettings.h"
#include "platform/SqlConnection.h"
#include "tests/support/ErrorOf.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

class SqlModuleMissingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void messageNamesThePackage();

private:
    QTemporaryDir m_empty;
};

void SqlModuleMissingTest::initTestCase()
{
    QVERIFY(m_empty.isValid());
#ifdef QUANDEL_WITHOUT_QT_PLUGINS
    QCoreApplication::setLibraryPaths({m_empty.path()});
#else
    qputenv("ODBCSYSINI", m_empty.path().toLocal8Bit());
    qputenv("ODBCINSTINI", "odbcinst.ini");
#endif
}

void SqlModuleMissingTest::messageNamesThePackage()
{
    platform::DeploymentSettings settings = platform::DeploymentSettings::defaults();
    settings.mssqlOdbcDriver = QStringLiteral("FreeTDS");
    settings.sqlLoginTimeoutSeconds = 2;
    platform::SqlConnection connection(settings);
    connection.setDriverName(QStringLiteral("MSSQL"));
    connection.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
    connection.setParam(QStringLiteral("DataBase"), QStringLiteral("shop"));
    const std::optional<QString> message = testsupport::errorOf([&] { connection.open(); });
    QVERIFY(message);
#ifdef QUANDEL_WITHOUT_QT_PLUGINS
    QCOMPARE(*message, QStringLiteral("缺少Qt 的 ODBC 数据库驱动。请安装软件包 libqt6sql6-odbc。"));
#else
    QVERIFY2(
        message->endsWith(QStringLiteral("\n缺少SQL Server 的 ODBC 驱动 FreeTDS。请安装软件包 tdsodbc。")),
        qPrintable(*message));
#endif
}

QTEST_GUILESS_MAIN(SqlModuleMissingTest)
#include "SqlModuleMissingTest.moc"
