// Where the transfer database's connection goes through FreeTDS, on loopback only: "SERVER" of system.ini
// as "host,port" or as "host\instance" (the port asked of the SQL Server Browser on UDP 1434), and a port
// of the deployment settings only when one is configured. A fake listener stands for SQL Server and
// counts the connections that reach it.

#include "platform/DeploymentSettings.h"
#include "tests/support/Ciphered.h"
#include "tests/support/ExeDir.h"
#include "tests/support/FakeSqlBrowser.h"
#include "tests/support/FakeTdsListener.h"
#include "tests/support/TestDialogs.h"
#include "transfer/TransferRuleUnt.h"

#include <QTest>

#include <memory>
#include <optional>

namespace {

const QByteArray kSettingsKey("\x51\xA0\x07\xE3\x9C", 5);

} // namespace

class SqlServerAddressTest : public QObject {
    Q_OBJECT

private slots:
    void connectionArrivesWhereTheServerTextSays_data();
    void connectionArrivesWhereTheServerTextSays();
};

void SqlServerAddressTest::connectionArrivesWhereTheServerTextSays_data()
{
    // In "server", {target} and {decoy} stand for the ports of two listeners; the connection must reach
    // the target alone.
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("configuredPort"); // empty: none configured
    QTest::addColumn<QByteArrayList>("asked");   // instance names the Browser is asked for

    QTest::newRow("host,port") << QStringLiteral("127.0.0.1,{target}") << QString() << QByteArrayList();
    QTest::newRow("host\\instance") << QStringLiteral("127.0.0.1\\SQLEXPRESS") << QString()
                                    << QByteArrayList{"SQLEXPRESS"};
    QTest::newRow("host\\instance, another instance")
        << QStringLiteral("127.0.0.1\\SHOP2") << QString() << QByteArrayList{"SHOP2"};
    QTest::newRow("configured port, plain host")
        << QStringLiteral("127.0.0.1") << QStringLiteral("{target}") << QByteArrayList();
    QTest::newRow("configured port wins over host,port")
        << QStringLiteral("127.0.0.1,{decoy}") << QStringLiteral("{target}") << QByteArrayList();
}

void SqlServerAddressTest::connectionArrivesWhereTheServerTextSays()
{
    QFETCH(QString, server);
    QFETCH(QString, configuredPort);
    QFETCH(QByteArrayList, asked);

    testsupport::FakeTdsListener target;
    testsupport::FakeTdsListener decoy;
    const auto ports = [&](QString text) {
        return text.replace(QStringLiteral("{target}"), QString::number(target.port()))
            .replace(QStringLiteral("{decoy}"), QString::number(decoy.port()));
    };
    std::optional<testsupport::FakeSqlBrowser> browser;
    if (!asked.isEmpty()) {
        try {
            browser.emplace(QMap<QString, int>{{QStringLiteral("SQLEXPRESS"), target.port()},
                                               {QStringLiteral("SHOP2"), target.port()},
                                               {QStringLiteral("OTHER"), decoy.port()}});
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    platform::DeploymentSettings settings = platform::DeploymentSettings::defaults();
    settings.codePage = 936;
    settings.settingsKey = kSettingsKey;
    settings.mssqlOdbcDriver = QStringLiteral("FreeTDS");
    settings.mssqlTdsVersion = QStringLiteral("7.4");
    settings.mssqlPort = configuredPort.isEmpty() ? 0 : ports(configuredPort).toInt();
    settings.sqlLoginTimeoutSeconds = 1; // nobody answers at the listener

    testsupport::ExeDir exeDir;
    testsupport::TestDialogs dialogs;
    const auto ciphered = [](const QString& value) { return testsupport::ciphered(value, kSettingsKey); };
    exeDir.write(QStringLiteral("system.ini"), "[Transfer]\r\nDBS=" + ciphered(QStringLiteral("Transfer")) +
                                                   "\r\nUser=" + ciphered(QStringLiteral("sa")) +
                                                   "\r\nPWD=" + ciphered(QStringLiteral("pw")) +
                                                   "\r\nSERVER=" + ciphered(ports(server)) + "\r\n");

    QString message;
    QVERIFY(!TTransferRule(settings).UpdateIP(QStringLiteral("S001"), QStringLiteral("pw1"),
                                              QStringLiteral("10.0.0.1:shop.fdb"), message));
    QVERIFY(!message.isEmpty());
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.value(0).text));
    QCOMPARE(target.takeConnections(), 1);
    QCOMPARE(decoy.takeConnections(), 0);
    if (browser)
        QCOMPARE(browser->asked().value(0), asked.value(0));
}

QTEST_GUILESS_MAIN(SqlServerAddressTest)
#include "SqlServerAddressTest.moc"
