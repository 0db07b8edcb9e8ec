/*
 * Checks the HTTP client against a small server in the same process, which gives prepared replies
 * and records what it receives. A test sets the replies, calls get with one of the server's URLs
 * and then looks at the returned body, at the platform::Error thrown, or at the recorded requests.
 * The settings are shared by the tests through m_settings, which init resets each time; a test
 * that needs another value changes it before it creates its client.
 */
#include "platform/HttpClient.h"
#include "platform/DeploymentSettings.h"
#include "platform/Error.h"
#include "tests/support/HttpTestServer.h"

#include <QtTest>

using testsupport::HttpTestServer;
using namespace std::chrono_literals;

namespace {

// Status 200 with no extra headers and no delay.
HttpTestServer::Reply ok(const QByteArray& body)
{
    return {200, body, {}, 0ms};
}

// Sets a proxy environment variable for its life.
class EnvVar {
public:
    // The old value is read in the initializers, before the body overwrites it. The name is kept
    // as a pointer and not copied, so it has to outlive the object, as a string literal does.
    EnvVar(const char* name, const QByteArray& value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~EnvVar()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_old;
    // Tells a variable that was empty from one that wasn't set, so the destructor can put back
    // exactly what it found.
    bool m_had;
};

} // namespace

class HttpClientTest : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this before each test and each row, so one row's code page or time-out doesn't
    // reach the next. The code page is fixed at 936 to keep the expected bytes the same whatever
    // the build's default is.
    void init()
    {
        m_settings = platform::DeploymentSettings::defaults();
        m_settings.codePage = 936;
    }

    void requestTarget_data()
    {
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("codePage");
        const auto row = [](const char* name, const QString& rest, const QByteArray& target,
                            int codePage = 936) { QTest::newRow(name) << rest << target << codePage; };

        row("plain", "/get.asp?ClientID=1001&Password=pw", "/get.asp?ClientID=1001&Password=pw");
        // The client gets a finished text and can't know which & belongs to a value, so it leaves
        // & and = alone.
        row("ampersand and equals as they are", "/get.asp?ClientID=a&b=c&Password=x=y",
            "/get.asp?ClientID=a&b=c&Password=x=y");
        row("blank", "/get.asp?ClientID=shop 1", "/get.asp?ClientID=shop%201");
        // Sent as it is, # would start a fragment, and a fragment is not part of a request: the
        // server would see "Password=p".
        row("hash", "/get.asp?Password=p#1", "/get.asp?Password=p%231");
        // A percent sign is always text, even when it looks like an escape: "100%25" goes out as
        // "100%2525", and the server decodes it back to "100%25".
        row("percent", "/get.asp?Password=100%25", "/get.asp?Password=100%2525");
        // A bare line break would end the request line early and turn the rest into a header, so
        // control characters are escaped, 0x7F included.
        row("control characters", "/get.asp?ClientID=a\tb\r\nc\x7f", "/get.asp?ClientID=a%09b%0D%0Ac%7F");
        // The text is first turned into bytes of the code page and each byte is then escaped: two
        // for each character here, three in the UTF-8 row below.
        row("non-ASCII in the ANSI code page", QStringLiteral("/get.asp?ClientID=张三"),
            "/get.asp?ClientID=%D5%C5%C8%FD");
        row("non-ASCII in a UTF-8 deployment", QStringLiteral("/get.asp?ClientID=张三"),
            "/get.asp?ClientID=%E5%BC%A0%E4%B8%89", 65001);
        // The character has no place in code page 936 and becomes one question mark, although it
        // is two units in a QString. It is escaped as %3F, apart from the ? that starts the query.
        row("outside the code page", QStringLiteral("/x?a=\U0001F600b"), "/x?a=%3Fb");
        row("doubled slash kept", "//GetIP.asp", "//GetIP.asp");
        // Many URL libraries would shorten this path to /b/c; here it has to reach the server as
        // written.
        row("dot segments kept", "/a/../b/./c", "/a/../b/./c");
        row("other punctuation as it is", "/p?a=1;b=2+3,c=$@!*'()~|", "/p?a=1;b=2+3,c=$@!*'()~|");
    }
    void requestTarget()
    {
        QFETCH(QString, rest);
        QFETCH(QByteArray, target);
        QFETCH(int, codePage);
        m_settings.codePage = codePage;
        HttpTestServer server;
        server.setDefaultReply(ok("x"));
        platform::HttpClient client(m_settings);
        QCOMPARE(client.get(server.url(rest)), QByteArray("x"));
        const auto requests = server.requests();
        // The count comes first, as the next line would read past the end of an empty list.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].requestLine(), "GET " + target + " HTTP/1.1");
    }

    void headersSent()
    {
        HttpTestServer server;
        server.setDefaultReply(ok("x"));
        platform::HttpClient client(m_settings);
        client.get(server.url("/GetIP.asp"));
        // value(0) gives an empty request if none was recorded, so the comparisons fail in the
        // ordinary way and nothing is read out of bounds.
        const HttpTestServer::Request req = server.requests().value(0);
        QCOMPARE(req.method, QByteArray("GET"));
        QCOMPARE(req.version, QByteArray("HTTP/1.1"));
        QCOMPARE(req.header("Accept"), QByteArray("text/html, */*"));
        QCOMPARE(req.header("User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
        QCOMPARE(req.header("Content-Type"), QByteArray("text/html"));
        QCOMPARE(req.header("Host"), QStringLiteral("127.0.0.1:%1").arg(server.port()).toLatin1());
        // The check is for null and not for empty: the header must not be sent at all.
        QVERIFY(req.header("Authorization").isNull());
        QVERIFY(req.header("Cookie").isNull());
        QVERIFY(req.header("Proxy-Connection").isNull());
    }

    void cookiesLiveAsLongAsTheClient()
    {
        HttpTestServer server;
        server.setReply("/login", {200, "in", {{"Set-Cookie", "session=abc123; Path=/"}}, 0ms});
        server.setDefaultReply(ok("x"));

        platform::HttpClient client(m_settings);
        client.get(server.url("/login"));
        // Path=/ makes the cookie valid for this other page too. What goes back is the name and
        // value, without the attribute.
        client.get(server.url("/get.asp"));
        QCOMPARE(server.requests().value(1).header("Cookie"), QByteArray("session=abc123"));

        // A second client on the same server starts without cookies, so they are kept in the
        // client and not shared in the process.
        platform::HttpClient other(m_settings);
        other.get(server.url("/get.asp"));
        QVERIFY(server.requests().value(2).header("Cookie").isNull());
    }

    // The rows stand close to the border on purpose: 299 still succeeds and 300 already fails.
    void statusOutside2xxFails_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fails");
        QTest::newRow("200") << 200 << false;
        QTest::newRow("204") << 204 << false;
        QTest::newRow("299") << 299 << false;
        QTest::newRow("300") << 300 << true;
        QTest::newRow("301") << 301 << true;
        QTest::newRow("302") << 302 << true;
        QTest::newRow("307") << 307 << true;
        QTest::newRow("401") << 401 << true;
        QTest::newRow("404") << 404 << true;
        QTest::newRow("500") << 500 << true;
        QTest::newRow("503") << 503 << true;
    }
    void statusOutside2xxFails()
    {
        QFETCH(int, status);
        QFETCH(bool, fails);
        HttpTestServer server;
        // A redirect would lead to a page that answers; it must not be followed.
        server.setReply("/get.asp", {status,
                                     status == 204 ? QByteArray() : QByteArray("body"),
                                     {{"Location", server.url("/moved").toUtf8()},
                                      {"WWW-Authenticate", "Basic realm=\"x\""}},
                                     0ms});
        server.setReply("/moved", ok("moved"));
        platform::HttpClient client(m_settings);
        // A flag and not QVERIFY_THROWS_EXCEPTION, because some rows expect the call to succeed.
        bool threw = false;
        try {
            client.get(server.url("/get.asp"));
        } catch (const platform::Error&) {
            threw = true;
        }
        QCOMPARE(threw, fails);
        const auto requests = server.requests();
        // One request means that neither the redirect was followed nor the 401 answered with a
        // second try, although each reply offers both a Location and a login.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].path, QByteArray("/get.asp"));
    }

    void refusedConnectionFails()
    {
        HttpTestServer server;
        // The address is taken while the server runs; once it has stopped, nothing listens on that
        // port.
        const QString url = server.url("/GetIP.asp");
        server.stop();
        platform::HttpClient client(m_settings);
        QVERIFY_THROWS_EXCEPTION(platform::Error, client.get(url));
    }

    void slowServiceTimesOut()
    {
        m_settings.httpTimeoutMs = 300;
        HttpTestServer server;
        // Far longer than the time-out; cut short when the server stops.
        server.setDefaultReply({200, "late", {}, 60s});
        platform::HttpClient client(m_settings);
        QVERIFY_THROWS_EXCEPTION(platform::Error, client.get(server.url("/GetIP.asp")));
        // The request did arrive, so it was the reply that timed out, and it wasn't sent again.
        QCOMPARE(server.requests().size(), 1);
    }

    void proxyEnvironmentIgnored()
    {
        HttpTestServer proxy;
        proxy.setDefaultReply(ok("from proxy"));
        const QByteArray proxyUrl = proxy.url().toUtf8();
        EnvVar a("http_proxy", proxyUrl), b("HTTP_PROXY", proxyUrl), c("all_proxy", proxyUrl),
            d("ALL_PROXY", proxyUrl), e("no_proxy", ""), f("NO_PROXY", "");

        HttpTestServer server;
        server.setDefaultReply(ok("direct"));
        platform::HttpClient client(m_settings);
        QCOMPARE(client.get(server.url("/GetIP.asp")), QByteArray("direct"));
        // The body alone shows where the reply came from; this also rules out that the proxy was
        // contacted at all.
        QCOMPARE(proxy.requests().size(), 0);
    }

    void onlyHttpSchemes()
    {
        platform::HttpClient client(m_settings);
        // Many Linux systems have this file, so a client that accepted the scheme could return its
        // text and not fail.
        QVERIFY_THROWS_EXCEPTION(platform::Error, client.get(QStringLiteral("file:///etc/hostname")));
    }

    void bodyLimit_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("fails");
        // The limit itself is still allowed; one byte more makes the whole call fail, so the
        // caller doesn't get a shortened body.
        QTest::newRow("at the limit") << platform::HttpClient::kMaxBodyBytes << false;
        QTest::newRow("one byte over") << platform::HttpClient::kMaxBodyBytes + 1 << true;
    }
    void bodyLimit()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, fails);
        HttpTestServer server;
        server.setDefaultReply(ok(QByteArray(size, 'a')));
        platform::HttpClient client(m_settings);
        if (fails)
            QVERIFY_THROWS_EXCEPTION(platform::Error, client.get(server.url("/big")));
        else
            QCOMPARE(client.get(server.url("/big")).size(), size);
    }

private:
    // Has a value from the start, but init replaces it before each test runs.
    platform::DeploymentSettings m_settings = platform::DeploymentSettings::defaults();
};

// The client and the server need no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(HttpClientTest)
#include "HttpClientTest.moc"
