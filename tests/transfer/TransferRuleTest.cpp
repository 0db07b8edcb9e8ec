// TTransferRule and TTransferDM against a real PostgreSQL server standing in for the transfer database:
// the connection values come ciphered from system.ini beside the executable, "MSSQL" is pointed at
// PostgreSQL's ODBC driver, and getdate() gives the server's clock, hours away from the caller's.

#include "cipher/MavoDesUnt.h"
#include "platform/Application.h"
#include "platform/CodePage.h"
#include "platform/DeploymentSettings.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/SqlConnection.h"
#include "tests/support/Ciphered.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/ExeDir.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/TestDialogs.h"
#include "transfer/TransferDMUnt.h"
#include "transfer/TransferRuleUnt.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// UpdateIP gives this exact text when it could reach the table but no row matched. Tests of other
// failures compare against it to make sure that a connection error is not reported as a missing
// client.
const QString kNoClient = QStringLiteral("更新IP地址信息失败,可能该客户不存在，请检查！");
// Used both to cipher the values written to system.ini and as the settingsKey that init() puts in
// the settings. The two have to stay the same, or the code under test could not read the
// connection values back.
const QByteArray kSettingsKey("T%k9q");

using testsupport::errorOf;

QByteArray ciphered(const QString& value)
{
    return testsupport::ciphered(value, kSettingsKey);
}

} // namespace

// One database server and one executable directory serve all the tests, while the table rows,
// system.ini, the settings and the recorded message boxes are renewed by init() before each of
// them. A test may therefore break the configuration freely, but it has to add the clients it
// needs itself. Most tests run TTransferRule and then check the table through psql, which does not
// depend on the code under test.
class TransferRuleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void updateIpStoresTheAddressWithTheServersClock();
    void updateIpUpdatesEveryMatchingRow();
    void updateIpFailsForAClientThatDoesNotMatch_data();
    void updateIpFailsForAClientThatDoesNotMatch();
    void getIpGivesTheAddressOfTheMatchingClient_data();
    void getIpGivesTheAddressOfTheMatchingClient();
    void valuesAreBoundInertly_data();
    void valuesAreBoundInertly();
    void anUnreachableServerFailsUpdateIpAndRaisesFromGetIp();
    void emptyTransferValuesFailAtTheFirstOperation_data();
    void emptyTransferValuesFailAtTheFirstOperation();
    void settingsValuesCannotAddConnectionAttributes_data();
    void settingsValuesCannotAddConnectionAttributes();
    void aSetUpErrorIsReportedAndLaterOperationsFail();
    void aRowHeldByAnotherSessionTimesOut_data();
    void aRowHeldByAnotherSessionTimesOut();
    void setUpRefusesAConnectionThatIsAlreadyOpen();

private:
    // Writes system.ini with the four "Transfer" values, ciphered.
    void writeTransfer(const QString& dbs, const QString& user, const QString& pwd, const QString& server);
    // Writes system.ini for the test server.
    void writeTransferForServer();

    std::unique_ptr<testsupport::PostgresCluster> m_pg;
    // A copy, replaced by init() from the cluster's settings, so a port or time-out changed by one
    // test does not reach the next.
    platform::DeploymentSettings m_settings = platform::DeploymentSettings::defaults();
    std::unique_ptr<testsupport::ExeDir> m_exeDir;
    // Made anew for each test, so the recorded messages start empty and cleanup() judges one test
    // alone.
    std::unique_ptr<testsupport::TestDialogs> m_dialogs;
};

void TransferRuleTest::initTestCase()
{
    // A server that cannot be started ends here with its own error text. Qt Test then runs none of
    // the test functions, which is why they use m_pg without checking it.
    try {
        m_pg = std::make_unique<testsupport::PostgresCluster>();
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    m_exeDir = std::make_unique<testsupport::ExeDir>();
}

void TransferRuleTest::cleanupTestCase()
{
    m_exeDir.reset();
    m_pg.reset();
}

void TransferRuleTest::init()
{
    m_settings = m_pg->settings();
    m_settings.codePage = 936;
    m_settings.settingsKey = kSettingsKey;
    // Emptied before the test and not after it, so rows left by a test that failed halfway do no
    // harm. Several checks read T_CLIENT without a WHERE clause and rely on finding their own rows
    // alone.
    m_pg->psql(QStringLiteral("DELETE FROM T_CLIENT"));
    // Undoes what the previous test did to system.ini, which may have been given unusable values
    // or been removed altogether. It has to happen before a test builds a TTransferRule, whose
    // set-up uses these values.
    writeTransferForServer();
    m_dialogs = std::make_unique<testsupport::TestDialogs>();
}

void TransferRuleTest::cleanup()
{
    // Nothing here shows a message box unless a test says so.
    if (m_dialogs && !m_dialogs->messages.isEmpty())
        QFAIL(qPrintable(QStringLiteral("unexpected message box: ") + m_dialogs->messages.first().text));
    m_dialogs.reset();
}

void TransferRuleTest::writeTransfer(const QString& dbs, const QString& user, const QString& pwd,
                                     const QString& server)
{
    // Section and key names stay plain and only the values are ciphered. Tests that need a
    // malformed or missing value write the file themselves.
    m_exeDir->write(QStringLiteral("system.ini"),
                    "[Transfer]\r\nDBS=" + ciphered(dbs) + "\r\nUser=" + ciphered(user) +
                        "\r\nPWD=" + ciphered(pwd) + "\r\nSERVER=" + ciphered(server) + "\r\n");
}

void TransferRuleTest::writeTransferForServer()
{
    // The order is database, user, password, server. All four have the same type, so the compiler
    // would not notice two of them swapped.
    writeTransfer(m_pg->database(), m_pg->user(), m_pg->password(), m_pg->host());
}

void TransferRuleTest::updateIpStoresTheAddressWithTheServersClock()
{
    m_pg->addClient(QStringLiteral("S001"), QStringLiteral("pw1"), QStringLiteral("0.0.0.0"));
    m_pg->addClient(QStringLiteral("S002"), QStringLiteral("pw2"), QStringLiteral("2.2.2.2"));

    // Read from the same clock that UpdateIP has to use. Together with the reading after the call
    // it encloses the stored time, and BETWEEN includes both ends, so a call within a single clock
    // tick passes too.
    const QString before = m_pg->psql(QStringLiteral("SELECT getdate()"));
    // A text that must be gone afterwards: success has to clear the message, not just leave it
    // alone.
    QString message = QStringLiteral("stale");
    bool updated = false;
    {
        // The rule is still alive when the sessions are counted, so its destructor cannot be what
        // closed the connection. The count is retried because the server may need a moment to end
        // a session after the client has left.
        TTransferRule rule(m_settings);
        updated = rule.UpdateIP(QStringLiteral("S001"), QStringLiteral("pw1"),
                                QStringLiteral("10.1.2.3,3050"), message);
        // Closed before the operation returned, not only when the object went.
        QTRY_COMPARE(m_pg->openSessions(), QStringLiteral("0"));
    }
    const QString after = m_pg->psql(QStringLiteral("SELECT getdate()"));
    QVERIFY(updated);
    QCOMPARE(message, QString());

    QCOMPARE(m_pg->psql(QStringLiteral("SELECT F_IP FROM T_CLIENT WHERE F_ClientID = 'S001'")),
             QStringLiteral("10.1.2.3,3050"));
    // The server's clock, read around the call...
    QCOMPARE(m_pg->psql(QStringLiteral("SELECT F_LastDateTime BETWEEN '%1' AND '%2' FROM T_CLIENT"
                                       " WHERE F_ClientID = 'S001'")
                            .arg(before, after)),
             QStringLiteral("t"));
    // ...which runs at least twelve hours away from the caller's.
    const QDateTime callerNow = QDateTime::currentDateTime();
    // Adding the zone offset gives the caller's wall clock as if it were UTC. At 10:00 in a zone
    // two hours ahead, the epoch value stands for 08:00, and 7200 seconds more make it 10:00. That
    // can be compared with the stored time, which is a wall clock without a zone.
    const qint64 callerWallClock = callerNow.toSecsSinceEpoch() + callerNow.offsetFromUtc();
    const qint64 stored =
        m_pg->psql(QStringLiteral("SELECT extract(epoch FROM F_LastDateTime)::bigint FROM T_CLIENT"
                                  " WHERE F_ClientID = 'S001'"))
            .toLongLong();
    // Six hours is half of the twelve that separate the clocks at least, so neither a slow run nor
    // rounding can tip the result.
    QVERIFY2(qAbs(stored - callerWallClock) > 6 * 3600, "the stored time is the caller's clock");

    // The other client is untouched.
    QCOMPARE(m_pg->psql(QStringLiteral(
                 "SELECT F_IP || ' ' || F_LastDateTime FROM T_CLIENT WHERE F_ClientID = 'S002'")),
             QStringLiteral("2.2.2.2 2000-01-01 00:00:00"));
}

void TransferRuleTest::updateIpUpdatesEveryMatchingRow()
{
    m_pg->addClient(QStringLiteral("twin"), QStringLiteral("pw"), QStringLiteral("a"));
    // The null address matters to the check below: string_agg skips nulls, so updating only the
    // first row would give "b" instead of "b,b". Both values are equal, so their order does not
    // matter.
    m_pg->addClient(QStringLiteral("twin"), QStringLiteral("pw"), std::nullopt);
    QString message;
    QVERIFY(TTransferRule(m_settings)
                .UpdateIP(QStringLiteral("twin"), QStringLiteral("pw"), QStringLiteral("b"), message));
    QCOMPARE(message, QString());
    QCOMPARE(m_pg->psql(QStringLiteral("SELECT string_agg(F_IP, ',') FROM T_CLIENT")), QStringLiteral("b,b"));
}

void TransferRuleTest::updateIpFailsForAClientThatDoesNotMatch_data()
{
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("password");
    QTest::newRow("unknown id") << QStringLiteral("S999") << QStringLiteral("pw1");
    QTest::newRow("wrong password") << QStringLiteral("S001") << QStringLiteral("nope");
    // The password exists, but in the row of S002. Id and password have to match within one row.
    QTest::newRow("password of another client") << QStringLiteral("S001") << QStringLiteral("pw2");
    // Fails only because no client with an empty id and password is in the table;
    // valuesAreBoundInertly() has such a client and expects success.
    QTest::newRow("empty") << QString() << QString();
}

void TransferRuleTest::updateIpFailsForAClientThatDoesNotMatch()
{
    QFETCH(QString, clientId);
    QFETCH(QString, password);
    m_pg->addClient(QStringLiteral("S001"), QStringLiteral("pw1"), QStringLiteral("1.1.1.1"));
    m_pg->addClient(QStringLiteral("S002"), QStringLiteral("pw2"), QStringLiteral("2.2.2.2"));
    // A snapshot of all columns, so a changed time would show as well as a changed address. It is
    // sorted because PostgreSQL promises no row order without ORDER BY.
    const QString table = m_pg->psql(QStringLiteral("SELECT * FROM T_CLIENT ORDER BY F_ClientID"));

    QString message = QStringLiteral("stale");
    QVERIFY(!TTransferRule(m_settings).UpdateIP(clientId, password, QStringLiteral("9.9.9.9"), message));
    QCOMPARE(message, kNoClient);
    QCOMPARE(m_pg->psql(QStringLiteral("SELECT * FROM T_CLIENT ORDER BY F_ClientID")), table);
}

void TransferRuleTest::getIpGivesTheAddressOfTheMatchingClient_data()
{
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    QTest::newRow("match") << QStringLiteral("S001") << QStringLiteral("pw1")
                           << QStringLiteral("1.1.1.1:3050");
    // The address has to come back exactly as stored, without trimming.
    QTest::newRow("address with blanks kept")
        << QStringLiteral("S003") << QStringLiteral("pw3") << QStringLiteral(" 3.3.3.3 ");
    // A null address and a client that is not found both give an empty string. QCOMPARE treats a
    // null and an empty QString as equal, so these rows do not tell the two apart.
    QTest::newRow("null address") << QStringLiteral("S002") << QStringLiteral("pw2") << QString();
    QTest::newRow("unknown id") << QStringLiteral("S999") << QStringLiteral("pw1") << QString();
    QTest::newRow("wrong password") << QStringLiteral("S001") << QStringLiteral("pw3") << QString();
    QTest::newRow("empty id and password") << QString() << QString() << QString();
}

void TransferRuleTest::getIpGivesTheAddressOfTheMatchingClient()
{
    QFETCH(QString, clientId);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    m_pg->addClient(QStringLiteral("S001"), QStringLiteral("pw1"), QStringLiteral("1.1.1.1:3050"));
    m_pg->addClient(QStringLiteral("S002"), QStringLiteral("pw2"), std::nullopt);
    m_pg->addClient(QStringLiteral("S003"), QStringLiteral("pw3"), QStringLiteral(" 3.3.3.3 "));

    QString ip = QStringLiteral("stale");
    {
        TTransferRule rule(m_settings);
        ip = rule.GetIP(clientId, password);
        QTRY_COMPARE(m_pg->openSessions(), QStringLiteral("0"));
    }
    QCOMPARE(ip, expected);
}

void TransferRuleTest::valuesAreBoundInertly_data()
{
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("ip");
    QTest::newRow("quotes") << QStringLiteral("O'Brien") << QStringLiteral("pa''ss'")
                            << QStringLiteral("1.2.3.4'--");
    QTest::newRow("semicolons") << QStringLiteral("a;b") << QStringLiteral(";")
                                << QStringLiteral("1.1.1.1; DROP TABLE T_CLIENT");
    // Spliced into the SQL text, these values would make the condition true for every row and the
    // bystander would be changed too.
    QTest::newRow("always true") << QStringLiteral("x' OR '1'='1") << QStringLiteral("' OR ''='")
                                 << QStringLiteral("', F_ClientID = 'hijacked");
    QTest::newRow("second statement")
        << QStringLiteral("'; DELETE FROM T_CLIENT; --")
        << QStringLiteral("'); UPDATE T_CLIENT SET F_IP = 'pwned'; --") << QStringLiteral("' WHERE 1=1; --");
    // Values that look like parameter names or ODBC's question mark have to stay plain text.
    // Filling in names one after another, for example, could turn the id ":F_Password" into the
    // password.
    QTest::newRow("placeholders") << QStringLiteral(":F_Password") << QStringLiteral(":F_ClientID")
                                  << QStringLiteral(":F_IP ?");
    QTest::newRow("chinese") << QStringLiteral("门店一") << QStringLiteral("密码")
                             << QStringLiteral("服务器:3050");
    // Empty values have to be compared as empty text. Bound as SQL NULL they would equal nothing,
    // and the client would not be found.
    QTest::newRow("empty id and password") << QString() << QString() << QStringLiteral("10.0.0.1");
}

void TransferRuleTest::valuesAreBoundInertly()
{
    QFETCH(QString, clientId);
    QFETCH(QString, password);
    QFETCH(QString, ip);
    m_pg->addClient(clientId, password, QStringLiteral("old"));
    // A row that none of the values match; its address and time are compared at the end to show
    // that the update touched nothing else.
    m_pg->addClient(QStringLiteral("bystander"), QStringLiteral("pw"), QStringLiteral("5.5.5.5"));

    QString message;
    QVERIFY(TTransferRule(m_settings).UpdateIP(clientId, password, ip, message));
    QCOMPARE(message, QString());
    QCOMPARE(TTransferRule(m_settings).GetIP(clientId, password), ip);
    // GetIP alone would not notice a distortion that UpdateIP and GetIP share, so the row is also
    // looked up with literals quoted by the test support. The three values go into one arg() call,
    // which fills all the places in one pass, so a percent sign followed by a digit inside a value
    // is not taken for a place.
    QCOMPARE(
        m_pg->psql(QStringLiteral("SELECT count(*) FROM T_CLIENT WHERE F_ClientID = %1 AND F_Password = %2"
                                  " AND F_IP = %3")
                       .arg(testsupport::PostgresCluster::literal(clientId),
                            testsupport::PostgresCluster::literal(password),
                            testsupport::PostgresCluster::literal(ip))),
        QStringLiteral("1"));
    QCOMPARE(m_pg->psql(QStringLiteral("SELECT F_IP || ' ' || F_LastDateTime FROM T_CLIENT"
                                       " WHERE F_ClientID = 'bystander'")),
             QStringLiteral("5.5.5.5 2000-01-01 00:00:00"));

    // The same texts in the wrong places match nothing.
    QVERIFY(!TTransferRule(m_settings).UpdateIP(password, clientId + QStringLiteral("x"), ip, message));
    // The "x" is needed for the row with empty id and password, where swapping the two alone would
    // give the matching pair again.
    QCOMPARE(message, kNoClient);
    QCOMPARE(TTransferRule(m_settings).GetIP(clientId + QStringLiteral("x"), password), QString());
    // The client and the bystander: no statement hidden in a value has deleted a row or dropped
    // the table.
    QCOMPARE(m_pg->psql(QStringLiteral("SELECT count(*) FROM T_CLIENT")), QStringLiteral("2"));
}

void TransferRuleTest::anUnreachableServerFailsUpdateIpAndRaisesFromGetIp()
{
    m_pg->addClient(QStringLiteral("S001"), QStringLiteral("pw1"), QStringLiteral("1.1.1.1"));
    testsupport::RefusingPort refusing;
    // Only the test's copy of the settings changes, so psql still reaches the real server for the
    // last check.
    m_settings.mssqlPort = refusing.port();
    const QString driverText = QStringLiteral("port %1 failed: Connection refused").arg(refusing.port());

    TTransferRule rule(m_settings);
    QString message;
    QVERIFY(
        !rule.UpdateIP(QStringLiteral("S001"), QStringLiteral("pw1"), QStringLiteral("9.9.9.9"), message));
    QVERIFY2(message.contains(driverText), qPrintable(message));

    // The same failure takes two forms: UpdateIP returns false and fills the message, while GetIP
    // has no message parameter and raises. The rule object is reused on purpose, since a failed
    // operation must not hide the cause from the next one.
    const std::optional<QString> error =
        errorOf([&] { rule.GetIP(QStringLiteral("S001"), QStringLiteral("pw1")); });
    QVERIFY(error.has_value());
    QVERIFY2(error->contains(driverText), qPrintable(*error));
    QCOMPARE(m_pg->psql(QStringLiteral("SELECT F_IP FROM T_CLIENT")), QStringLiteral("1.1.1.1"));
}

void TransferRuleTest::emptyTransferValuesFailAtTheFirstOperation_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::newRow("no section") << QByteArray("[DataBase]\r\nType=0\r\n");
    QTest::newRow("empty values") << QByteArray("[Transfer]\r\nDBS=\r\nUser=\r\nPWD=\r\nSERVER=\r\n");
    // A null array stands for "remove the file". The test asks isNull() and not isEmpty(), so an
    // empty file would be a different case.
    QTest::newRow("no file") << QByteArray();
}

void TransferRuleTest::emptyTransferValuesFailAtTheFirstOperation()
{
    QFETCH(QByteArray, ini);
    if (ini.isNull())
        QVERIFY(QFile::remove(m_exeDir->file(QStringLiteral("system.ini"))));
    else
        m_exeDir->write(QStringLiteral("system.ini"), ini);
    // This client would match the empty id and password used below. If an operation did reach the
    // database, it would succeed, so the failure must come from the connection.
    m_pg->addClient(QString(), QString(), QStringLiteral("1.1.1.1"));

    TTransferRule rule(m_settings); // empty values are no error of the set-up
    QString message;
    QVERIFY(!rule.UpdateIP(QString(), QString(), QStringLiteral("9.9.9.9"), message));
    QVERIFY(!message.isEmpty());
    QVERIFY(message != kNoClient);
    const std::optional<QString> error = errorOf([&] { rule.GetIP(QString(), QString()); });
    QVERIFY(error.has_value());
    // Both operations fail for the same reason, so the text raised by GetIP has to equal the one
    // UpdateIP reported.
    QCOMPARE(*error, message);
    QCOMPARE(m_pg->psql(QStringLiteral("SELECT F_IP FROM T_CLIENT")), QStringLiteral("1.1.1.1"));
}

void TransferRuleTest::settingsValuesCannotAddConnectionAttributes_data()
{
    // Each value would log in to the test database if it were spliced into the connection string.
    QTest::addColumn<QString>("dbs");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expectedText");
    // The error has to name the whole value, semicolon and braces included, which shows that it
    // arrived as one name and was not split into attributes. The parts after the semicolon must
    // agree with the test server's database and user, or the login would fail anyway and prove
    // nothing.
    QTest::newRow("database") << QStringLiteral("nosuch;Database=transfer") << QStringLiteral("quandel")
                              << QStringLiteral("database \"{nosuch;Database=transfer}\" does not exist");
    QTest::newRow("user") << QStringLiteral("transfer") << QStringLiteral("nobody;UID=quandel")
                          << QStringLiteral("for user \"{nobody;UID=quandel}\"");
}

void TransferRuleTest::settingsValuesCannotAddConnectionAttributes()
{
    QFETCH(QString, dbs);
    QFETCH(QString, user);
    QFETCH(QString, expectedText);
    // Password and host are the right ones, so only the value under test can make the login fail.
    writeTransfer(dbs, user, m_pg->password(), m_pg->host());
    m_pg->addClient(QStringLiteral("S001"), QStringLiteral("pw1"), QStringLiteral("1.1.1.1"));

    QString message;
    QVERIFY(
        !TTransferRule(m_settings)
             .UpdateIP(QStringLiteral("S001"), QStringLiteral("pw1"), QStringLiteral("6.6.6.6"), message));
    QVERIFY2(message.contains(expectedText), qPrintable(message));
    QCOMPARE(m_pg->psql(QStringLiteral("SELECT F_IP FROM T_CLIENT")), QStringLiteral("1.1.1.1"));
}

void TransferRuleTest::aSetUpErrorIsReportedAndLaterOperationsFail()
{
    const QString notHex = QStringLiteral("错误：不是十六进制的字符串！");
    // Only PWD is unusable, as it is not hexadecimal. The other three values are good, so the
    // error cannot come from them.
    m_exeDir->write(QStringLiteral("system.ini"),
                    "[Transfer]\r\nDBS=" + ciphered(m_pg->database()) + "\r\nUser=" + ciphered(m_pg->user()) +
                        "\r\nPWD=NOT-HEX\r\nSERVER=" + ciphered(m_pg->host()) + "\r\n");
    m_pg->addClient(QStringLiteral("S001"), QStringLiteral("pw1"), QStringLiteral("1.1.1.1"));

    TTransferRule rule(m_settings); // does not throw
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text, notHex);
    QCOMPARE(m_dialogs->messages[0].caption, platform::applicationTitle());
    // The flags also carry the button bits, so the mask leaves just the icon for the comparison.
    QCOMPARE(m_dialogs->messages[0].flags & platform::MB_ICONMASK, platform::MB_ICONERROR);
    // The box was expected here. Left in the list, it would make cleanup() fail the test.
    m_dialogs->messages.clear();

    QString message;
    QVERIFY(
        !rule.UpdateIP(QStringLiteral("S001"), QStringLiteral("pw1"), QStringLiteral("9.9.9.9"), message));
    // The set-up ended before a driver was chosen, so later operations fail with this text instead
    // of connecting with half of the values.
    QCOMPARE(message, QStringLiteral("No database driver is set"));
    QCOMPARE(errorOf([&] { rule.GetIP(QStringLiteral("S001"), QStringLiteral("pw1")); }),
             QStringLiteral("No database driver is set"));
    QCOMPARE(m_pg->psql(QStringLiteral("SELECT F_IP FROM T_CLIENT")), QStringLiteral("1.1.1.1"));
}

void TransferRuleTest::aRowHeldByAnotherSessionTimesOut_data()
{
    QTest::addColumn<QString>("lock");
    QTest::addColumn<bool>("update"); // UpdateIP, else GetIP
    QTest::newRow("UpdateIP, the client's row updated by another session")
        << QStringLiteral("UPDATE T_CLIENT SET F_IP = 'held' WHERE F_ClientID = 'S001'") << true;
    QTest::newRow("UpdateIP, the client's row selected for update")
        << QStringLiteral("SELECT * FROM T_CLIENT WHERE F_ClientID = 'S001' FOR UPDATE") << true;
    // In PostgreSQL a plain SELECT does not wait for row locks, so the locks of the other two rows
    // would not hold up a read. ACCESS EXCLUSIVE is the table lock that does block it.
    QTest::newRow("GetIP, the table locked by another session")
        << QStringLiteral("LOCK TABLE T_CLIENT IN ACCESS EXCLUSIVE MODE") << false;
}

// While another session holds the client's row, the operation gives up after the statement time-out with
// a message that says why, instead of freezing the window for as long as the lock lasts.
void TransferRuleTest::aRowHeldByAnotherSessionTimesOut()
{
    QFETCH(QString, lock);
    QFETCH(bool, update);
    m_pg->addClient(QStringLiteral("S001"), QStringLiteral("pw1"), QStringLiteral("1.1.1.1"));
    // The number also stands in the expected text, "超过1秒", so the two have to be changed together.
    // It is set before the rule is built from these settings.
    m_settings.sqlStatementTimeoutSeconds = 1;
    const QString timedOut =
        QStringLiteral("数据库操作超时(超过1秒):所需的记录可能正被其他程序占用,请稍后再试");

    platform::SqlConnection holder(m_settings);
    holder.setDriverName(QStringLiteral("MSSQL"));
    holder.setParam(QStringLiteral("HostName"), m_pg->host());
    holder.setParam(QStringLiteral("DataBase"), m_pg->database());
    holder.setParam(QStringLiteral("User_Name"), m_pg->user());
    holder.setParam(QStringLiteral("Password"), m_pg->password());
    QSqlDatabase held = holder.database();
    // The lock lives as long as its transaction. Without one, each statement would be committed at
    // once and the lock would be gone before the operation starts.
    QVERIFY(held.transaction());
    // Should the time-out fail, the server ends the lock after a while and the test fails instead of hanging.
    QVERIFY(QSqlQuery(held).exec(QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = '30s'")));
    // Runs last, because SET LOCAL works only inside the transaction and has to be in force before
    // the lock is taken. Its 30 seconds are far above the one-second time-out, so the lock
    // outlasts the operation being tested.
    QVERIFY(QSqlQuery(held).exec(lock));

    if (update) {
        QString message;
        QVERIFY(!TTransferRule(m_settings)
                     .UpdateIP(QStringLiteral("S001"), QStringLiteral("pw1"), QStringLiteral("9.9.9.9"),
                               message));
        QCOMPARE(message, timedOut);
    } else {
        QCOMPARE(
            errorOf([&] { TTransferRule(m_settings).GetIP(QStringLiteral("S001"), QStringLiteral("pw1")); }),
            timedOut);
    }
    // Has to come before the table is read: the exclusive lock would block psql, and the rollback
    // also takes back the address 'held'.
    QVERIFY(held.rollback());
    // Drops the test's own handle first, so that it no longer refers to the connection when the
    // holder closes. The holder's session must end too, or the count of open sessions could not
    // fall to zero.
    held = QSqlDatabase();
    holder.close();
    // Nothing of the cancelled statement stayed, and no session of it is left open.
    QCOMPARE(m_pg->psql(QStringLiteral("SELECT F_IP FROM T_CLIENT")), QStringLiteral("1.1.1.1"));
    QTRY_COMPARE(m_pg->openSessions(), QStringLiteral("0"));
}

void TransferRuleTest::setUpRefusesAConnectionThatIsAlreadyOpen()
{
    // The constructor has already run the set-up with the values from init(), so the explicit
    // DataModuleCreate() below is a second one, this time on an open connection.
    TTransferDM dm(m_settings);
    QVERIFY(!dm.scnnMain->connected()); // set-up alone never connects
    dm.scnnMain->open();
    QVERIFY(dm.scnnMain->connected());
    // Called directly, the set-up raises its error. Built through TTransferRule, a set-up error is
    // shown in a message box instead, which cleanup() would report here.
    QCOMPARE(errorOf([&] { dm.DataModuleCreate(); }), QStringLiteral("设置时数据库打开了,请重新编译!!"));
    dm.DataModuleDestroy();
    QVERIFY(!dm.scnnMain->connected());
}

// Runs without a GUI application, which is enough because message boxes are recorded by
// TestDialogs. The moc include below is needed because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TransferRuleTest)
#include "TransferRuleTest.moc"
