#pragma once

#include <chrono>
#include <memory>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

namespace testsupport {

// A real HTTP server on 127.0.0.1 and a free port, started by the constructor and stopped by the
// destructor. It answers each path with a canned reply and records every request as it arrived.
class HttpTestServer {
public:
    using Header = QPair<QByteArray, QByteArray>;

    // What the server answers.
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<Header> headers;              // "Content-Type" defaults to "text/html"
        std::chrono::milliseconds delay{0}; // waited before answering; cut short when the server stops
    };

    // One request as it arrived.
    struct Request {
        QByteArray method;
        QByteArray target;  // the request target exactly as sent, percent-escapes and all
        QByteArray version; // "HTTP/1.1"
        QByteArray path;    // the target's path, decoded, without the query
        QList<Header> headers;

        // "GET /x?y HTTP/1.1", the request line without its line end.
        QByteArray requestLine() const { return method + ' ' + target + ' ' + version; }
        // The value of the first header called name in any case, or a null array when none is.
        QByteArray header(QByteArrayView name) const;
    };

    // Binds a free port on 127.0.0.1 and starts serving; ends the test process when it can't.
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // The port served.
    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by rest.
    QString url(const QString& rest = QString()) const;

    // Answers requests for the decoded path (no query) with reply.
    void setReply(const QByteArray& path, Reply reply);
    // Answers paths without a reply of their own (at first 404 with an empty body).
    void setDefaultReply(Reply reply);

    // The requests received so far, oldest first.
    QList<Request> requests() const;
    // Forgets the requests received so far.
    void clearRequests();

    // Stops serving and waits for its threads; a connection to port() is then refused. Idempotent.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace testsupport
