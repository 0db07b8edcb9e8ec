// Database location end to end: a host asks TMavoAppInfo, the resolver reads a real system.ini with
// ciphered values, asks a real HTTP server on 127.0.0.1 standing in for the address lookup web service and
// a private PostgreSQL server standing in for the transfer database, and asks the operator through the
// recording dialogs.

#include "cipher/MavoDesUnt.h"
#include "dblocation/DataBaseFileUnt.h"
#include "platform/Application.h"
#include "platform/CodePage.h"
#include "platform/DeploymentSettings.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "settings/MavoAppInfoUnt.h"
#include "tests/support/Ciphered.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/ExeDir.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/TestDialogs.h"

#include <QFile>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using testsupport::HttpTestServer;
using namespace std::chrono_literals;

namespace {

// Serves both sides: ciphered() writes the ini values under it and initTestCase() puts it into
// m_settings, so the code under test can read them back.
const QByteArray kSettingsKey("R3s#v");
const QString kNotHex = QStringLiteral("错误：不是十六进制的字符串！");
const QString kTestSite = QStringLiteral("http://test.example");
// Repeats the address in kTestSite, because the message names the configured test site. Changing
// one means changing the other.
const QString kNetworkFailure = QStringLiteral(
    "网络出错,下载失败。请检查您的电脑是否能正常上网(请打开网址http://test.example检查能否正常上网)");
const QString kNoClient = QStringLiteral("更新IP地址信息失败,可能该客户不存在，请检查！");
const QString kServerPrompt = QStringLiteral("请输入服务端IP地址");
const QString kLocalPrompt = QStringLiteral("请输入本地IP地址");
// Stands for Cancel in the "answers" column, whose QStringList has no place for a missing answer.
// resolution() turns it into std::nullopt before queueing it.
const QString kCancel = QStringLiteral("<cancel>");

// What the service and the transfer database hold.
const QByteArray kWebAddress("198.51.100.1");   // "DataBase" client at the service
// The addresses differ from endpoint to endpoint, so a resolved name or a stored client address
// also shows which service supplied it.
const QByteArray kHqWebAddress("198.51.100.3"); // "HQ" client at its service
const QByteArray kOwnAddress("203.0.113.7");    // our address as the service at "Path" sees it
const QByteArray kOwnAddress1("203.0.113.8");   // ... at "Path1"
const QByteArray kHqOwnAddress("203.0.113.9");  // ... at the "HQ" section's "Path"
// Has the format of clients(): rows sorted by F_ClientID and joined by commas, which puts HQ01
// before S001. It must agree with the rows that fillClients() inserts.
const QString kClientsBefore = QStringLiteral("HQ01=203.0.113.30,S001=203.0.113.20");
const QString kTyped = QStringLiteral("192.0.2.4");

// The request targets the service sees.
const QByteArray kGet("/svc1/get.asp?ClientID=S001&Password=pw1");
const QByteArray kHqGet("/svc3/get.asp?ClientID=HQ01&Password=hqpw");
// The identifier and password are the plain "ID" and "PWD" that writeIni() ciphers, so a match
// also proves that both were deciphered correctly. The file is sent as ":" and "File1", with no
// address in front.
const QByteArray kUpdate("/svc1/update.asp?ClientID=S001&Password=pw1&File=:shop.fdb");
const QByteArray kOwn("/svc1/GetIP.asp");
const QByteArray kOwn1("/svc2/GetIP.asp");
const QByteArray kHqOwn("/svc3/GetIP.asp");

// How the web service answers.
enum class Web {
    Up,        // every request answered, with an address where one is asked for
    Down,      // every request fails with an error status
    NoAddress, // every request answered, without an address
    Path1Only, // only the service at "Path1" tells our address
};

// What the transfer database holds.
enum class Clients {
    Known,       // S001 and HQ01, each with an address
    None,        // no rows
    Unreachable, // S001 and HQ01, but the server refuses connections
};

// How the host asks.
enum class Call {
    DataBase,     // TMavoAppInfo::SetDataBaseFileName(publish), then DataBaseFile()
    DataBaseTwin, // TMavoAppInfo::SetDataBaseFileNameNoMsgbox(publish, message), then DataBaseFile()
    // Takes no publish argument, so the "publish" column has no effect on these rows. HQResolver
    // exists to ask for "HQ" with publishing switched on.
    HQ,           // TMavoAppInfo::SetHQDataBaseFileName(), then HQDataBaseFile()
    HQResolver,   // TDataBaseFile::GetDataBaseFileName(ini, "HQ", publish)
    LowerCase,    // TDataBaseFile::GetDataBaseFileName(ini, "database", publish)
};

QByteArray ciphered(const QString& value)
{
    return testsupport::ciphered(value, kSettingsKey);
}

HttpTestServer::Reply reply(int status, const QByteArray& body)
{
    return {status, body, {}, 0ms};
}

// The address sits inside markup, so the code under test has to pick it out of the page. An empty
// address gives a successful reply without one, which is how serve() builds the NoAddress answer.
HttpTestServer::Reply addressReply(const QByteArray& address)
{
    return reply(200, "<html><body>" + address + "</body></html>");
}

using testsupport::errorOf;

} // namespace

// Lets the enums travel through QVariant, which addColumn() and QFETCH need. The macro specialises
// a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Web)
Q_DECLARE_METATYPE(Clients)
Q_DECLARE_METATYPE(Call)

class DataBaseLocationTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the slots by name. initTestCase() and cleanupTestCase() run once, while init()
    // and cleanup() run around each test function and, where a _data slot exists, around each of
    // its rows.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void resolution_data();
    void resolution();
    void malformedCipheredValues_data();
    void malformedCipheredValues();
    void withoutAKeyNothingIsDeciphered_data();
    void withoutAKeyNothingIsDeciphered();
    void unreachableTransferDatabase();
    void badTransferValueGoesToTheSetUpReport();
    void connectionCheck_data();
    void connectionCheck();
    void connectionCheckWithDamagedValues_data();
    void connectionCheckWithDamagedValues();
    void ownAddress_data();
    void ownAddress();

private:
    // The defaults describe a file with readable values, a transfer server and no "Type". A test
    // changes just the fields its case is about.
    struct IniOptions {
        QByteArray type;                            // "Type" of both location sections; empty: none
        QString file1 = QStringLiteral("shop.fdb"); // "File1" of "DataBase"
        QString damagedKey;                         // this key of both sections holds no hex text
        bool transferServer = true;                 // "Transfer" / "SERVER" set
        QString damagedTransferKey;                 // this "Transfer" key holds no hex text
    };
    void writeIni(const IniOptions& options);
    void serve(Web web);
    void fillClients(Clients clients);
    QString clients() const;
    QByteArrayList targets() const;
    // clients(), then " sessions: " and the number of open sessions of the test role.
    QString clientsAndSessions() const;
    // The name kept for "DataBase" and "HQ" set to known texts through a type 0 resolution.
    void presetResolvedNames();

    // The servers and the directory are held by pointer so that they start in initTestCase(),
    // where a failed start can be reported as a test failure. They are shared by the whole run
    // because starting them for each row would be slow.
    std::unique_ptr<testsupport::PostgresCluster> m_pg;
    std::unique_ptr<HttpTestServer> m_http;
    // Shared by the tests, and changed by fillClients() when the database is to be unreachable.
    // init() points it back at the real server before the next row.
    platform::DeploymentSettings m_settings = platform::DeploymentSettings::defaults();
    std::unique_ptr<testsupport::ExeDir> m_exeDir;
    std::unique_ptr<testsupport::TestDialogs> m_dialogs;
    // Set just for the unreachable cases. It has to outlive the calls under test, and
    // unreachableTransferDatabase() also reads its port for the expected error text.
    std::unique_ptr<testsupport::RefusingPort> m_refusing;
};

void DataBaseLocationTest::initTestCase()
{
    try {
        // An exception here becomes a failure with its own text. QFAIL returns from the function,
        // and Qt Test runs no test function after a failed initTestCase().
        m_pg = std::make_unique<testsupport::PostgresCluster>();
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    m_http = std::make_unique<HttpTestServer>();
    // Must be the code page writeIni() uses to encode "File1", otherwise a name outside ASCII
    // would be read back changed.
    m_settings.codePage = 936;
    m_settings.settingsKey = kSettingsKey;
    m_settings.networkTestSite = kTestSite;
    m_pg->pointMssqlAt(m_settings);
    m_exeDir = std::make_unique<testsupport::ExeDir>();
}

// Releases things in the reverse order of their making. Resetting a pointer that was never filled
// does nothing, so this also works after initTestCase() stopped early.
void DataBaseLocationTest::cleanupTestCase()
{
    m_exeDir.reset();
    m_http.reset();
    m_pg.reset();
}

void DataBaseLocationTest::init()
{
    // Undoes the port change that fillClients() makes for Clients::Unreachable. Without it the
    // rows after such a case would also find the database refusing connections.
    m_pg->pointMssqlAt(m_settings);
    m_refusing.reset();
    // The HTTP server lives through the whole run, so its log is emptied here. Otherwise targets()
    // would also list the requests of earlier rows.
    m_http->clearRequests();
    // A fresh recorder drops the answers an earlier row queued but did not use, together with its
    // recorded boxes and prompts. Some rows queue an answer just to show that nobody asks for it.
    m_dialogs = std::make_unique<testsupport::TestDialogs>();
}

// Runs after a row even when the row failed, so the check for the reply file covers early exits as
// well. The name is relative and therefore looked up in the current directory.
void DataBaseLocationTest::cleanup()
{
    m_dialogs.reset();
    m_refusing.reset();
    // No reply file is left behind, whatever the path taken.
    QVERIFY(!QFile::exists(QStringLiteral("123.XML")));
}

// Writes "DataBase", "HQ" and "Transfer" sections. "Type", "File" and "File1" are plain text,
// while the identifiers, passwords, service paths and all "Transfer" values are ciphered. A
// damaged key gets text that is not hexadecimal in place of its ciphered value.
void DataBaseLocationTest::writeIni(const IniOptions& o)
{
    // Used for both location sections, so damaging "Path" damages it in "DataBase" and in "HQ" at
    // once, and the same option serves calls for either.
    const auto value = [&](const QString& key, const QString& plain) {
        return key == o.damagedKey ? QByteArray("NOT-HEX") : ciphered(plain);
    };
    const auto section = [&](const char* name, const char* file, const QString& file1, const QString& id,
                             const QString& pwd, const QString& path, const QString& path1) {
        QByteArray text = QByteArray("[") + name + "]\r\n";
        // Leaves the whole line out for an empty type, because the case wanted is a missing "Type"
        // and not one with an empty value.
        if (!o.type.isEmpty())
            text += "Type=" + o.type + "\r\n";
        // "File1" goes through the code page because it comes from a QString, whereas "File" is an
        // ASCII literal. An empty "File1" still gets its line, with nothing after the equals sign.
        text += QByteArray("File=") + file + "\r\nFile1=" + platform::CodePage::encode(file1, 936) + "\r\n";
        text += "ID=" + value(QStringLiteral("ID"), id) + "\r\nPWD=" + value(QStringLiteral("PWD"), pwd) +
                "\r\nPath=" + value(QStringLiteral("Path"), path) +
                "\r\nPath1=" + value(QStringLiteral("Path1"), path1) + "\r\n";
        return text;
    };
    // Kept apart from the lambda for the location sections because "PWD" occurs in both places. A
    // shared option could not damage the transfer password and leave the client's password
    // readable.
    const auto transfer = [&](const QString& key, const QString& plain) {
        return key == o.damagedTransferKey ? QByteArray("NOT-HEX") : ciphered(plain);
    };
    // The two sections have different services at "Path", /svc1 and /svc3, so the request log
    // shows which section was used. They share /svc2 as "Path1".
    QByteArray ini = section("DataBase", "local.fdb", o.file1, QStringLiteral("S001"), QStringLiteral("pw1"),
                             m_http->url(QStringLiteral("/svc1")), m_http->url(QStringLiteral("/svc2")));
    ini += section("HQ", "hq-local.fdb", QStringLiteral("hq.fdb"), QStringLiteral("HQ01"),
                   QStringLiteral("hqpw"), m_http->url(QStringLiteral("/svc3")),
                   m_http->url(QStringLiteral("/svc2")));
    // Without a transfer server the "SERVER" key is still written and holds the ciphered empty
    // text, so the case tested is a value that deciphers to nothing.
    ini += "[Transfer]\r\nDBS=" + transfer(QStringLiteral("DBS"), m_pg->database()) +
           "\r\nUser=" + transfer(QStringLiteral("User"), m_pg->user()) +
           "\r\nPWD=" + transfer(QStringLiteral("PWD"), m_pg->password()) +
           "\r\nSERVER=" + transfer(QStringLiteral("SERVER"), o.transferServer ? m_pg->host() : QString()) +
           "\r\n";
    m_exeDir->write(QStringLiteral("system.ini"), ini);
}

// Sets a reply for each path the expected requests use, whatever the value of web, so no answer
// from an earlier row stays in force.
void DataBaseLocationTest::serve(Web web)
{
    const HttpTestServer::Reply down = reply(503, "busy");
    const HttpTestServer::Reply none = addressReply({});
    // The default branch covers both NoAddress and Path1Only, so in both the /svc1 and /svc3 paths
    // answer successfully but give no address. It also applies to update.asp, whose usual reply
    // contains no address anyway.
    const auto pick = [&](const HttpTestServer::Reply& up) {
        switch (web) {
        case Web::Up:
            return up;
        case Web::Down:
            return down;
        default:
            return none;
        }
    };
    m_http->setReply("/svc1/get.asp", pick(addressReply(kWebAddress)));
    m_http->setReply("/svc1/GetIP.asp", pick(addressReply(kOwnAddress)));
    m_http->setReply("/svc1/update.asp", pick(reply(200, "updated")));
    // The one reply that treats Path1Only differently from NoAddress. For Up, Down and NoAddress
    // it follows the same choice as the others.
    m_http->setReply("/svc2/GetIP.asp",
                     web == Web::Path1Only ? addressReply(kOwnAddress1) : pick(addressReply(kOwnAddress1)));
    m_http->setReply("/svc3/get.asp", pick(addressReply(kHqWebAddress)));
    m_http->setReply("/svc3/GetIP.asp", pick(addressReply(kHqOwnAddress)));
}

void DataBaseLocationTest::fillClients(Clients clients)
{
    // One psql run a case: each costs a process start.
    QString sql = QStringLiteral("DELETE FROM T_CLIENT;");
    // The rows are also inserted for Unreachable. The tests read the table directly through psql
    // afterwards, and need contents there to show that a refused update changed nothing.
    if (clients != Clients::None)
        sql += QStringLiteral("INSERT INTO T_CLIENT VALUES ('S001', 'pw1', '203.0.113.20', '2000-01-01'),"
                              " ('HQ01', 'hqpw', '203.0.113.30', '2000-01-01');");
    m_pg->psql(sql);
    if (clients == Clients::Unreachable) {
        // Only the port in m_settings moves to the refusing one, and m_pg still reaches the real
        // server. Tests call this before they construct TMavoAppInfo from those settings.
        m_refusing = std::make_unique<testsupport::RefusingPort>();
        m_settings.mssqlPort = m_refusing->port();
    }
}

// The sort order makes the text comparable. The outer coalesce turns the null that string_agg
// gives for an empty table into an empty text, and the inner one makes a null address visible as
// "<null>" where it would otherwise drop the row.
QString DataBaseLocationTest::clients() const
{
    return m_pg->psql(
        QStringLiteral("SELECT coalesce(string_agg(F_ClientID || '=' || coalesce(F_IP, '<null>'),"
                       " ',' ORDER BY F_ClientID), '') FROM T_CLIENT"));
}

// Lists the request targets in the order received. A request by another method adds a second
// entry, so one POST yields two items and cannot match an expected list of plain targets.
QByteArrayList DataBaseLocationTest::targets() const
{
    QByteArrayList result;
    for (const HttpTestServer::Request& r : m_http->requests()) {
        result << r.target;
        if (r.method != "GET")
            result << "(not GET: " + r.method + ")";
    }
    return result;
}

// Joins both facts in one text, such as the rows followed by " sessions: 0", so that resolution()
// can wait for them together with QTRY_COMPARE. The server may end a session slightly after the
// client closes its connection, so a single immediate comparison could fail by chance.
QString DataBaseLocationTest::clientsAndSessions() const
{
    return m_pg->psql(QStringLiteral(
               "SELECT coalesce(string_agg(F_ClientID || '=' || coalesce(F_IP, '<null>'), ',' ORDER BY"
               " F_ClientID), '') FROM T_CLIENT")) +
           QStringLiteral(" sessions: ") + m_pg->openSessions();
}

// Writes an ini without "Type" or ciphered values, so the names come straight from "File". The
// object used here is gone on return, yet the tests find these names through a new TMavoAppInfo,
// so they are kept beyond one instance. It overwrites system.ini and therefore has to run before
// writeIni().
void DataBaseLocationTest::presetResolvedNames()
{
    m_exeDir->write(QStringLiteral("system.ini"),
                    "[DataBase]\r\nFile=before.fdb\r\n[HQ]\r\nFile=hq-before.fdb\r\n");
    TMavoAppInfo info(m_settings);
    info.SetDataBaseFileName(true);
    info.SetHQDataBaseFileName();
    QCOMPARE(info.DataBaseFile(), QStringLiteral("before.fdb"));
    QCOMPARE(info.HQDataBaseFile(), QStringLiteral("hq-before.fdb"));
}

// A row gives the question (type, call, publish), the state of the world (web, clientRows,
// answers) and then everything observable afterwards. Requests, boxes and prompts are complete
// ordered lists, so an empty list means that none may occur.
void DataBaseLocationTest::resolution_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<Call>("call");
    QTest::addColumn<bool>("publish");
    QTest::addColumn<Web>("web");
    QTest::addColumn<Clients>("clientRows");
    QTest::addColumn<QStringList>("answers"); // typed texts, kCancel for Cancel
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArrayList>("requests");
    QTest::addColumn<QString>("clientsAfter");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QString>("message"); // the twin's; the other calls have none

    // The typed parameters convert the literals, since a value streamed into a row must have
    // exactly its column's type. The stream order has to follow the order of the columns above.
    const auto row = [](const char* name, const char* type, Call call, bool publish, Web web, Clients rows,
                        const QStringList& answers, const QString& resolved, const QByteArrayList& requests,
                        const QString& clientsAfter, const QStringList& boxes, const QStringList& prompts,
                        const QString& message = QString()) {
        QTest::newRow(name) << QByteArray(type) << call << publish << web << rows << answers << resolved
                            << requests << clientsAfter << boxes << prompts << message;
    };
    const QString local = QStringLiteral("local.fdb");
    const QString hqLocal = QStringLiteral("hq-local.fdb");
    const QString before = kClientsBefore;
    // Takes just the new S001 value because publishing must leave HQ01 as it was.
    const auto after = [](const char* s001) { return QStringLiteral("HQ01=203.0.113.30,S001=") + s001; };
    const QString typedServer = kTyped + QStringLiteral("shop.fdb");
    using C = Call;
    using W = Web;
    using R = Clients;

    // Type 0 and a missing "Type": "File", nothing asked.
    row("0 publishing", "0", C::DataBase, true, W::Up, R::Known, {}, local, {}, before, {}, {});
    row("0 twin", "0", C::DataBaseTwin, true, W::Up, R::Known, {}, local, {}, before, {}, {});
    row("0 HQ", "0", C::HQ, false, W::Up, R::Known, {}, hqLocal, {}, before, {}, {});
    row("no type publishing", "", C::DataBase, true, W::Up, R::Known, {}, local, {}, before, {}, {});
    row("no type HQ", "", C::HQ, false, W::Up, R::Known, {}, hqLocal, {}, before, {}, {});

    // Type 1: the service's address, else the operator's, directly followed by "File1".
    row("1 publishing", "1", C::DataBase, true, W::Up, R::Known, {}, QStringLiteral("198.51.100.1shop.fdb"),
        {kGet}, before, {}, {});
    // HQ resolves through its own section: its service is /svc3 and its credentials are sent, so
    // neither the host nor the query can be mistaken for those of "DataBase".
    row("1 HQ", "1", C::HQ, false, W::Up, R::Known, {}, QStringLiteral("198.51.100.3hq.fdb"), {kHqGet},
        before, {}, {});
    row("1 service down, operator answers", "1", C::DataBase, false, W::Down, R::Known, {kTyped}, typedServer,
        {kGet}, before, {kNetworkFailure}, {kServerPrompt});
    // After Cancel the address is empty and "File1" still follows it, so the result is "shop.fdb"
    // alone and not "File".
    row("1 service down, operator cancels", "1", C::DataBase, true, W::Down, R::Known, {kCancel},
        QStringLiteral("shop.fdb"), {kGet}, before, {kNetworkFailure}, {kServerPrompt});
    row("1 no address, operator answers", "1", C::DataBase, true, W::NoAddress, R::Known, {kTyped},
        typedServer, {kGet}, before, {}, {kServerPrompt});
    row("1 twin", "1", C::DataBaseTwin, false, W::Up, R::Known, {}, QStringLiteral("198.51.100.1shop.fdb"),
        {kGet}, before, {}, {});
    // For type 1 the twin does not ask the operator, although an answer is queued. The name
    // becomes "File1" alone and the failure text goes to the caller.
    row("1 twin service down", "1", C::DataBaseTwin, true, W::Down, R::Known, {kTyped},
        QStringLiteral("shop.fdb"), {kGet}, before, {}, {}, kNetworkFailure);
    row("1 twin no address", "1", C::DataBaseTwin, true, W::NoAddress, R::Known, {kTyped},
        QStringLiteral("shop.fdb"), {kGet}, before, {}, {});

    // Type 2: "File"; publishing sends ":" and "File1" to the service.
    row("2 publishing", "2", C::DataBase, true, W::Up, R::Known, {}, local, {kUpdate}, before, {}, {});
    row("2 not publishing", "2", C::DataBase, false, W::Up, R::Known, {}, local, {}, before, {}, {});
    // A failed update does not affect the resolved name, which is still "File". The failure shows
    // only in the box here and in the message of the twin below.
    row("2 publishing, service down", "2", C::DataBase, true, W::Down, R::Known, {}, local, {kUpdate}, before,
        {kNetworkFailure}, {});
    row("2 twin publishing", "2", C::DataBaseTwin, true, W::Up, R::Known, {}, local, {kUpdate}, before, {},
        {});
    row("2 twin publishing, service down", "2", C::DataBaseTwin, true, W::Down, R::Known, {}, local,
        {kUpdate}, before, {}, {}, kNetworkFailure);
    row("2 HQ", "2", C::HQ, false, W::Up, R::Known, {}, hqLocal, {}, before, {}, {});
    // Asking to publish is not enough: for "HQ" the resolver sends nothing, so the local file name
    // is the whole result.
    row("2 HQ asked to publish", "2", C::HQResolver, true, W::Up, R::Known, {}, hqLocal, {}, before, {}, {});
    // "database" finds the values of the "DataBase" section, so the section lookup ignores case.
    // Publishing does not happen under that spelling, so the comparison that permits it is exact.
    row("2 database asked to publish", "2", C::LowerCase, true, W::Up, R::Known, {}, local, {}, before, {},
        {});

    // Type 3: "File"; publishing stores our address, ":" and "File1" in the transfer database.
    row("3 publishing", "3", C::DataBase, true, W::Up, R::Known, {}, local, {kOwn},
        after("203.0.113.7:shop.fdb"), {}, {});
    // "Path" answers without an address and "Path1" is asked next, hence two requests in that
    // order and no box, since neither request failed.
    row("3 publishing, address from Path1", "3", C::DataBase, true, W::Path1Only, R::Known, {}, local,
        {kOwn, kOwn1}, after("203.0.113.8:shop.fdb"), {}, {});
    // Both services fail, so there are two boxes, one for each path. The operator is asked once,
    // after the second failure, and the typed address is stored in front of ":shop.fdb".
    row("3 publishing, service down, operator answers", "3", C::DataBase, true, W::Down, R::Known, {kTyped},
        local, {kOwn, kOwn1}, after("192.0.2.4:shop.fdb"), {kNetworkFailure, kNetworkFailure},
        {kLocalPrompt});
    // Cancel still leads to an update, and the empty address leaves ":shop.fdb" in the row.
    row("3 publishing, service down, operator cancels", "3", C::DataBase, true, W::Down, R::Known, {kCancel},
        local, {kOwn, kOwn1}, after(":shop.fdb"), {kNetworkFailure, kNetworkFailure}, {kLocalPrompt});
    // With no row to update the table stays empty. The box form shows just the two network
    // failures and no word about the unknown client, which the twin reports further down.
    row("3 publishing, unknown client", "3", C::DataBase, true, W::Down, R::None, {kTyped}, local,
        {kOwn, kOwn1}, QString(), {kNetworkFailure, kNetworkFailure}, {kLocalPrompt});
    row("3 not publishing", "3", C::DataBase, false, W::Up, R::Known, {}, local, {}, before, {}, {});
    row("3 HQ", "3", C::HQ, false, W::Up, R::Known, {}, hqLocal, {}, before, {}, {});
    row("3 HQ asked to publish", "3", C::HQResolver, true, W::Up, R::Known, {}, hqLocal, {}, before, {}, {});
    row("3 database asked to publish", "3", C::LowerCase, true, W::Up, R::Known, {}, local, {}, before, {},
        {});
    // Unlike type 1, the twin does ask the operator here. The expected message is empty although
    // both requests failed, because the update then succeeded with the typed address.
    row("3 twin publishing, service down, operator answers", "3", C::DataBaseTwin, true, W::Down, R::Known,
        {kTyped}, local, {kOwn, kOwn1}, after("192.0.2.4:shop.fdb"), {}, {kLocalPrompt});
    row("3 twin publishing, unknown client", "3", C::DataBaseTwin, true, W::Up, R::None, {}, local, {kOwn},
        QString(), {}, {}, kNoClient);

    // Type 4: the transfer database's address, else the operator's, directly followed by "File1".
    row("4 publishing", "4", C::DataBase, true, W::Up, R::Known, {}, QStringLiteral("203.0.113.20shop.fdb"),
        {}, before, {}, {});
    row("4 not publishing", "4", C::DataBase, false, W::Up, R::Known, {},
        QStringLiteral("203.0.113.20shop.fdb"), {}, before, {}, {});
    row("4 HQ", "4", C::HQ, false, W::Up, R::Known, {}, QStringLiteral("203.0.113.30hq.fdb"), {}, before, {},
        {});
    row("4 unknown client, operator answers", "4", C::DataBase, true, W::Up, R::None, {kTyped}, typedServer,
        {}, QString(), {}, {kServerPrompt});
    row("4 unknown client, operator cancels", "4", C::DataBase, true, W::Up, R::None, {kCancel},
        QStringLiteral("shop.fdb"), {}, QString(), {}, {kServerPrompt});
    // An unreachable database is treated like an unknown client: the operator is asked and no box
    // appears. The table is unchanged because this type only reads it.
    row("4 unreachable, operator answers", "4", C::DataBase, true, W::Up, R::Unreachable, {kTyped},
        typedServer, {}, before, {}, {kServerPrompt});
    row("4 twin unknown client, operator answers", "4", C::DataBaseTwin, true, W::Up, R::None, {kTyped},
        typedServer, {}, QString(), {}, {kServerPrompt});

    // Any other type: "File".
    row("5 publishing", "5", C::DataBase, true, W::Up, R::Known, {}, local, {}, before, {}, {});
    row("6 publishing", "6", C::DataBase, true, W::Up, R::Known, {}, local, {}, before, {}, {});
    row("6 HQ", "6", C::HQ, false, W::Up, R::Known, {}, hqLocal, {}, before, {}, {});
    // A negative type falls under the same rule as an unknown positive one, so it must not be
    // mistaken for a missing or service-based type.
    row("-1 not publishing", "-1", C::DataBase, false, W::Up, R::Known, {}, local, {}, before, {}, {});
    row("-1 twin", "-1", C::DataBaseTwin, true, W::Up, R::Known, {}, local, {}, before, {}, {});
}

void DataBaseLocationTest::resolution()
{
    QFETCH(QByteArray, type);
    QFETCH(Call, call);
    QFETCH(bool, publish);
    QFETCH(Web, web);
    QFETCH(Clients, clientRows);
    QFETCH(QStringList, answers);
    QFETCH(QString, name);
    QFETCH(QByteArrayList, requests);
    QFETCH(QString, clientsAfter);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, prompts);
    QFETCH(QString, message);

    // The file, the replies and the table have to be in place before the host object asks.
    // fillClients() may also change m_settings, from which that object is constructed below.
    IniOptions options;
    options.type = type;
    writeIni(options);
    serve(web);
    fillClients(clientRows);
    for (const QString& answer : answers)
        m_dialogs->setNextInput(answer == kCancel ? std::nullopt : std::optional<QString>(answer));

    QString resolved;
    // The marker shows that the twin writes its message on success too. If it left the argument
    // alone, rows that expect an empty message would fail on "stale".
    QString reported = QStringLiteral("stale");
    {
        // The block ends the life of the host object before the sessions are counted at the end,
        // so a connection it held would be closed by then.
        TMavoAppInfo info(m_settings);
        const QString iniFile = info.AppPath() + QStringLiteral("system.ini");
        switch (call) {
        case Call::DataBase:
            info.SetDataBaseFileName(publish);
            resolved = info.DataBaseFile();
            break;
        case Call::DataBaseTwin:
            info.SetDataBaseFileNameNoMsgbox(publish, reported);
            resolved = info.DataBaseFile();
            break;
        case Call::HQ:
            info.SetHQDataBaseFileName();
            resolved = info.HQDataBaseFile();
            break;
        case Call::HQResolver:
            // The temporary resolver is destroyed at the end of this statement, so its database
            // objects are gone before the session check as well.
            resolved = TDataBaseFile(m_settings).GetDataBaseFileName(iniFile, QStringLiteral("HQ"), publish);
            break;
        case Call::LowerCase:
            resolved =
                TDataBaseFile(m_settings).GetDataBaseFileName(iniFile, QStringLiteral("database"), publish);
            break;
        }
    }

    // The resolver's boxes and prompts carry fixed captions, and a prompt starts with an empty
    // field, so these are checked for each entry here and not repeated in the rows.
    QCOMPARE(resolved, name);
    QCOMPARE(targets(), requests);
    QStringList shown;
    for (const auto& m : m_dialogs->messages) {
        QCOMPARE(m.caption, QStringLiteral("Mavo软件提示"));
        QCOMPARE(m.flags, platform::MB_ICONINFORMATION);
        shown << m.text;
    }
    QCOMPARE(shown, boxes);
    QStringList asked;
    for (const auto& p : m_dialogs->prompts) {
        QCOMPARE(p.caption, QStringLiteral("Mavo软件"));
        QCOMPARE(p.defaultValue, QString());
        asked << p.prompt;
    }
    QCOMPARE(asked, prompts);
    if (call == Call::DataBaseTwin)
        QCOMPARE(reported, message);
    // Every transfer database object is gone, and its connection with it.
    QTRY_COMPARE(clientsAndSessions(), clientsAfter + QStringLiteral(" sessions: 0"));
}

// For types other than 0 or a missing one, a single damaged value stops the resolution even if
// that type has no use for it, as the "Path1 (unused)" rows show. Type 0 and a missing type ignore
// the damage and give "File".
void DataBaseLocationTest::malformedCipheredValues_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("damagedKey");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("name"); // empty: the cipher's error, the kept name unchanged

    QTest::newRow("0, ID") << QByteArray("0") << "ID" << Call::DataBase << "local.fdb";
    QTest::newRow("0, Path, twin") << QByteArray("0") << "Path" << Call::DataBaseTwin << "local.fdb";
    QTest::newRow("no type, PWD") << QByteArray() << "PWD" << Call::DataBase << "local.fdb";
    QTest::newRow("0 HQ, Path1") << QByteArray("0") << "Path1" << Call::HQ << "hq-local.fdb";
    QTest::newRow("1, ID") << QByteArray("1") << "ID" << Call::DataBase << "";
    QTest::newRow("1, Path1 (unused)") << QByteArray("1") << "Path1" << Call::DataBase << "";
    QTest::newRow("2, PWD, twin") << QByteArray("2") << "PWD" << Call::DataBaseTwin << "";
    QTest::newRow("3, Path") << QByteArray("3") << "Path" << Call::DataBase << "";
    QTest::newRow("4, Path1 (unused)") << QByteArray("4") << "Path1" << Call::DataBase << "";
    QTest::newRow("4 HQ, ID") << QByteArray("4") << "ID" << Call::HQ << "";
    QTest::newRow("5, ID") << QByteArray("5") << "ID" << Call::DataBase << "";
    QTest::newRow("6, Path, twin") << QByteArray("6") << "Path" << Call::DataBaseTwin << "";
    QTest::newRow("-1, PWD") << QByteArray("-1") << "PWD" << Call::DataBase << "";
    QTest::newRow("-1 HQ, Path1") << QByteArray("-1") << "Path1" << Call::HQ << "";
}

void DataBaseLocationTest::malformedCipheredValues()
{
    QFETCH(QByteArray, type);
    QFETCH(QString, damagedKey);
    QFETCH(Call, call);
    QFETCH(QString, name);
    // Known names have to be there first, so that a failed call can be told from one that cleared
    // or replaced the kept name.
    presetResolvedNames();
    IniOptions options;
    options.type = type;
    options.damagedKey = damagedKey;
    writeIni(options);
    serve(Web::Up);
    fillClients(Clients::Known);
    // An answer is ready, the service is up and the clients are known, so the resolution could go
    // on if it wanted to. The checks below then show that it stopped before using any of them.
    m_dialogs->setNextInput(kTyped);

    TMavoAppInfo info(m_settings);
    QString reported = QStringLiteral("stale");
    const std::optional<QString> error = errorOf([&] {
        if (call == Call::DataBase)
            info.SetDataBaseFileName(true);
        else if (call == Call::DataBaseTwin)
            info.SetDataBaseFileNameNoMsgbox(true, reported);
        else
            info.SetHQDataBaseFileName();
    });
    // Read after the call whether or not it threw, because the rule is that a failed resolution
    // leaves the earlier name in force.
    const QString kept = call == Call::HQ ? info.HQDataBaseFile() : info.DataBaseFile();
    if (name.isEmpty()) {
        QCOMPARE(error, kNotHex);
        QCOMPARE(kept, call == Call::HQ ? QStringLiteral("hq-before.fdb") : QStringLiteral("before.fdb"));
    } else {
        QCOMPARE(error, std::nullopt);
        QCOMPARE(kept, name);
    }
    // The other name is never touched.
    if (call == Call::HQ)
        QCOMPARE(info.DataBaseFile(), QStringLiteral("before.fdb"));
    else
        QCOMPARE(info.HQDataBaseFile(), QStringLiteral("hq-before.fdb"));
    // Expected for the failing rows too, so the twin empties the caller's text before it
    // deciphers, and the error reaches the caller as an exception and not through the message.
    if (call == Call::DataBaseTwin)
        QCOMPARE(reported, QString());
    QCOMPARE(targets(), QByteArrayList());
    QCOMPARE(m_dialogs->messages.size(), 0);
    QCOMPARE(m_dialogs->prompts.size(), 0);
    QCOMPARE(clients(), kClientsBefore);
}

void DataBaseLocationTest::withoutAKeyNothingIsDeciphered_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("name"); // empty: the missing key's error, the kept name unchanged

    QTest::newRow("0 needs no key") << QByteArray("0") << Call::DataBase << "local.fdb";
    QTest::newRow("0 HQ needs no key") << QByteArray("0") << Call::HQ << "hq-local.fdb";
    QTest::newRow("1") << QByteArray("1") << Call::DataBase << "";
    QTest::newRow("2, twin") << QByteArray("2") << Call::DataBaseTwin << "";
    QTest::newRow("4 HQ") << QByteArray("4") << Call::HQ << "";
}

// The values in the file are ciphered properly and only the key is absent, which separates this
// case from damaged values. Types that decipher must throw and keep the earlier name, while type 0
// still resolves.
void DataBaseLocationTest::withoutAKeyNothingIsDeciphered()
{
    QFETCH(QByteArray, type);
    QFETCH(Call, call);
    QFETCH(QString, name);
    presetResolvedNames();
    IniOptions options;
    options.type = type;
    writeIni(options);
    serve(Web::Up);
    fillClients(Clients::Known);
    // A copy is changed because m_settings is shared, and init() restores only the database
    // connection, not the key.
    platform::DeploymentSettings settings = m_settings;
    settings.settingsKey.clear();

    TMavoAppInfo info(settings);
    QString reported = QStringLiteral("stale");
    const std::optional<QString> error = errorOf([&] {
        if (call == Call::DataBase)
            info.SetDataBaseFileName(true);
        else if (call == Call::DataBaseTwin)
            info.SetDataBaseFileNameNoMsgbox(true, reported);
        else
            info.SetHQDataBaseFileName();
    });
    const QString kept = call == Call::HQ ? info.HQDataBaseFile() : info.DataBaseFile();
    if (name.isEmpty()) {
        QVERIFY(error.has_value());
        // Looks for two fragments instead of the whole text, so the wording can change as long as
        // the message still names the file and the entry to fill in.
        QVERIFY2(error->contains(QStringLiteral("quandel.conf")) && error->contains(QStringLiteral("Key")),
                 qPrintable(*error));
        QCOMPARE(kept, call == Call::HQ ? QStringLiteral("hq-before.fdb") : QStringLiteral("before.fdb"));
    } else {
        QCOMPARE(error, std::nullopt);
        QCOMPARE(kept, name);
    }
    // Nothing deciphered under a wrong key was sent anywhere.
    QCOMPARE(targets(), QByteArrayList());
    QCOMPARE(m_dialogs->messages.size(), 0);
    QCOMPARE(m_dialogs->prompts.size(), 0);
    QCOMPARE(clients(), kClientsBefore);

    // The connection check reads the "Transfer" values: without a key it stops the same way.
    options.type = "5";
    writeIni(options);
    const std::optional<QString> checkError =
        errorOf([&] { info.GetCanConnectServerNoMsgbox(QStringLiteral("DataBase"), reported); });
    QVERIFY(checkError.has_value());
    QVERIFY2(checkError->contains(QStringLiteral("Key")), qPrintable(*checkError));
    QCOMPARE(targets(), QByteArrayList());
}

void DataBaseLocationTest::unreachableTransferDatabase()
{
    // Type 4 with nothing to be had anywhere and no "File1": "File".
    IniOptions options;
    options.type = "4";
    // With the database refusing and the operator cancelling, the address is empty, and so is
    // "File1". Joined they give nothing, and that is when "File" is used. With "File1" present the
    // result would have been "shop.fdb".
    options.file1.clear();
    writeIni(options);
    serve(Web::Up);
    fillClients(Clients::Unreachable);
    m_dialogs->setNextInput(std::nullopt);
    TMavoAppInfo info(m_settings);
    info.SetDataBaseFileName(true);
    QCOMPARE(info.DataBaseFile(), QStringLiteral("local.fdb"));
    QCOMPARE(m_dialogs->prompts.size(), 1);
    QCOMPARE(m_dialogs->messages.size(), 0);

    // Type 3 publishing: the box form says nothing of the failed update, the twin hands its text on.
    options.type = "3";
    // The same host object is used again, so this also relies on it reading the file afresh at
    // each resolution.
    writeIni(options);
    // The type 4 part left one prompt in the record. Clearing it lets the count at the end apply
    // to the type 3 calls alone, which get their address from the service and ask nobody.
    m_dialogs->prompts.clear();
    info.SetDataBaseFileName(true);
    QCOMPARE(info.DataBaseFile(), QStringLiteral("local.fdb"));
    QCOMPARE(m_dialogs->messages.size(), 0);
    QString reported;
    info.SetDataBaseFileNameNoMsgbox(true, reported);
    // Checks the part of the connection error that names the refusing port, which proves that the
    // text belongs to this attempt. The port differs between runs and is therefore filled in.
    QVERIFY2(reported.contains(QStringLiteral("port %1 failed: Connection refused").arg(m_refusing->port())),
             qPrintable(reported));
    QCOMPARE(m_dialogs->messages.size(), 0);
    QCOMPARE(m_dialogs->prompts.size(), 0);
    // One request for each of the two publishing calls. The type 4 resolution before them
    // contributes none, since it does not ask the web service.
    QCOMPARE(targets(), QByteArrayList({kOwn, kOwn}));
    QCOMPARE(clients(), kClientsBefore);
}

void DataBaseLocationTest::badTransferValueGoesToTheSetUpReport()
{
    // The transfer database's set-up reports its own error; the resolution carries on as if the database
    // knew no address.
    IniOptions options;
    options.type = "4";
    // Damages the password in "Transfer" only. The "PWD" of the location section stays readable,
    // so the resolution gets as far as setting up the transfer database.
    options.damagedTransferKey = QStringLiteral("PWD");
    writeIni(options);
    fillClients(Clients::Known);
    m_dialogs->setNextInput(kTyped);
    TMavoAppInfo info(m_settings);
    info.SetDataBaseFileName(true);
    QCOMPARE(info.DataBaseFile(), kTyped + QStringLiteral("shop.fdb"));
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text, kNotHex);
    // The caption is the application's title and not the one resolution() expects of the
    // resolver's own boxes, so the two sources of messages can be told apart.
    QCOMPARE(m_dialogs->messages[0].caption, platform::applicationTitle());
    QCOMPARE(m_dialogs->prompts.size(), 1);
}

// The check answers whether a connection seems possible. Apart from the result, the rows fix how
// far it goes, because the request list shows whether the web service was asked at all.
void DataBaseLocationTest::connectionCheck_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("sign");
    QTest::addColumn<bool>("twin");
    QTest::addColumn<bool>("transferServer");
    QTest::addColumn<Web>("web");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QByteArrayList>("requests");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("message");

    const auto row = [](const char* name, const char* type, const char* sign, bool twin, bool server, Web web,
                        bool reachable, const QByteArrayList& requests, const QStringList& boxes,
                        const QString& message = QString()) {
        QTest::newRow(name) << QByteArray(type) << QString::fromLatin1(sign) << twin << server << web
                            << reachable << requests << boxes << message;
    };
    // Types 0, 2 and 3 need neither the transfer server nor the network.
    row("0", "0", "DataBase", false, false, Web::Down, true, {}, {});
    row("2", "2", "DataBase", false, false, Web::Down, true, {}, {});
    row("3 HQ", "3", "HQ", false, false, Web::Down, true, {}, {});
    row("3 twin", "3", "DataBase", true, false, Web::Down, true, {}, {});
    // The others need a transfer server and our own address from the service at "Path".
    row("no type, address found", "", "DataBase", false, true, Web::Up, true, {kOwn}, {});
    // Without a transfer server the check gives up before asking for an address, hence no request
    // even though the service is up.
    row("no type, no transfer server", "", "DataBase", false, false, Web::Up, false, {}, {});
    row("1, no address", "1", "DataBase", false, true, Web::NoAddress, false, {kOwn}, {});
    row("4, service down", "4", "DataBase", false, true, Web::Down, false, {kOwn}, {kNetworkFailure});
    row("4 twin, service down", "4", "DataBase", true, true, Web::Down, false, {kOwn}, {}, kNetworkFailure);
    row("5 HQ, address found", "5", "HQ", false, true, Web::Up, true, {kHqOwn}, {});
    row("6 database, address found", "6", "database", true, true, Web::Up, true, {kOwn}, {});
    // The check asks only the service at "Path". This differs from publishing under type 3, which
    // goes on to "Path1" when the first gives no address.
    row("-1, Path1 never tried", "-1", "DataBase", false, true, Web::Path1Only, false, {kOwn}, {});
    // The "0" belongs to the sections that exist. "Shop2" has none, so it counts as having no type
    // and needs an address, but without a "Path" there is nowhere to ask. The result is false with
    // no request.
    row("sign without a section", "0", "Shop2", false, true, Web::Up, false, {}, {});
}

void DataBaseLocationTest::connectionCheck()
{
    QFETCH(QByteArray, type);
    QFETCH(QString, sign);
    QFETCH(bool, twin);
    QFETCH(bool, transferServer);
    QFETCH(Web, web);
    QFETCH(bool, reachable);
    QFETCH(QByteArrayList, requests);
    QFETCH(QStringList, boxes);
    QFETCH(QString, message);
    IniOptions options;
    options.type = type;
    options.transferServer = transferServer;
    writeIni(options);
    serve(web);

    TMavoAppInfo info(m_settings);
    QString reported = QStringLiteral("stale");
    // Both forms must give the same answer for the same state. They differ in where a failure text
    // goes: a box for the plain form, the argument for the twin.
    QCOMPARE(twin ? info.GetCanConnectServerNoMsgbox(sign, reported) : info.GetCanConnectServer(sign),
             reachable);
    QCOMPARE(targets(), requests);
    QStringList shown;
    for (const auto& m : m_dialogs->messages)
        shown << m.text;
    QCOMPARE(shown, boxes);
    if (twin)
        QCOMPARE(reported, message);
    QCOMPARE(m_dialogs->prompts.size(), 0);
}

// The check deciphers only what it needs, unlike the resolution. For type 4 a damaged "Path"
// throws but a damaged "ID" does not, and type 0 reads neither "SERVER" nor "Path".
void DataBaseLocationTest::connectionCheckWithDamagedValues_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("damagedKey");
    QTest::addColumn<QString>("damagedTransferKey");
    QTest::addColumn<bool>("throws");
    QTest::newRow("5, SERVER") << QByteArray("5") << ""
                               << "SERVER" << true;
    QTest::newRow("1, DBS") << QByteArray("1") << ""
                            << "DBS" << true;
    QTest::newRow("4, Path") << QByteArray("4") << "Path"
                             << "" << true;
    QTest::newRow("4, ID (unused)") << QByteArray("4") << "ID"
                                    << "" << false;
    QTest::newRow("0, SERVER and Path") << QByteArray("0") << "Path"
                                        << "SERVER" << false;
}

void DataBaseLocationTest::connectionCheckWithDamagedValues()
{
    QFETCH(QByteArray, type);
    QFETCH(QString, damagedKey);
    QFETCH(QString, damagedTransferKey);
    QFETCH(bool, throws);
    IniOptions options;
    options.type = type;
    options.damagedKey = damagedKey;
    options.damagedTransferKey = damagedTransferKey;
    writeIni(options);
    // With the service down, a check that gets past deciphering leaves the network failure in its
    // message. That makes visible how far it went.
    serve(Web::Down);

    TMavoAppInfo info(m_settings);
    QString reported = QStringLiteral("stale");
    const std::optional<QString> error =
        errorOf([&] { info.GetCanConnectServerNoMsgbox(QStringLiteral("DataBase"), reported); });
    QCOMPARE(error, throws ? std::optional<QString>(kNotHex) : std::nullopt);
    // The message is empty when a value could not be deciphered and when type 0 had nothing to
    // ask. In the remaining row, the unused "ID", the request is made and its failure is reported.
    QCOMPARE(reported, throws || type == "0" ? QString() : kNetworkFailure);
    QCOMPARE(m_dialogs->messages.size(), 0);
}

void DataBaseLocationTest::ownAddress_data()
{
    QTest::addColumn<QString>("sign");
    QTest::addColumn<bool>("twin");
    QTest::addColumn<Web>("web");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArrayList>("requests");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("message");

    QTest::newRow("DataBase") << "DataBase" << false << Web::Up << "203.0.113.7" << QByteArrayList{kOwn}
                              << QStringList() << QString();
    QTest::newRow("HQ twin") << "HQ" << true << Web::Up << "203.0.113.9" << QByteArrayList{kHqOwn}
                             << QStringList() << QString();
    // The lookup of our own address stops at "Path" like the connection check, and an answer
    // without an address gives an empty text without a box.
    QTest::newRow("Path1 never tried")
        << "DataBase" << false << Web::Path1Only << "" << QByteArrayList{kOwn} << QStringList() << QString();
    QTest::newRow("service down") << "DataBase" << false << Web::Down << "" << QByteArrayList{kOwn}
                                  << QStringList{kNetworkFailure} << QString();
    QTest::newRow("twin, service down")
        << "DataBase" << true << Web::Down << "" << QByteArrayList{kOwn} << QStringList() << kNetworkFailure;
    // "Shop2" has no section and so no "Path". The result and the message are both empty, so the
    // absence of a service is not reported as an error.
    QTest::newRow("no Path, no request")
        << "Shop2" << true << Web::Up << "" << QByteArrayList() << QStringList() << QString();
}

void DataBaseLocationTest::ownAddress()
{
    QFETCH(QString, sign);
    QFETCH(bool, twin);
    QFETCH(Web, web);
    QFETCH(QString, address);
    QFETCH(QByteArrayList, requests);
    QFETCH(QStringList, boxes);
    QFETCH(QString, message);
    IniOptions options;
    options.type = "1";
    writeIni(options);
    serve(web);

    TMavoAppInfo info(m_settings);
    QString reported = QStringLiteral("stale");
    // A failed lookup returns an empty address and does not throw. The failure text is shown in a
    // box by the plain form and handed to the caller by the twin.
    QCOMPARE(twin ? info.GetLocalInternetIPNoMsgbox(sign, reported) : info.GetLocalInternetIP(sign), address);
    QCOMPARE(targets(), requests);
    QStringList shown;
    for (const auto& m : m_dialogs->messages)
        shown << m.text;
    QCOMPARE(shown, boxes);
    if (twin)
        QCOMPARE(reported, message);
}

// Runs the slots under a core application without a GUI, which is enough because the dialogs are
// recorded and not shown. The moc output is included below because the Q_OBJECT class is defined
// in this source file and has no header.
QTEST_GUILESS_MAIN(DataBaseLocationTest)
#include "DataBaseLocationTest.moc"
