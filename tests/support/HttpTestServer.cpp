/*
 * Serves canned HTTP replies from a thread of its own and keeps a list of what arrived. The
 * constructor binds the port, starts the loop and returns once the loop runs or has ended. From
 * then on one handler takes each request: it records it, looks the reply up by decoded path and
 * may wait out a delay. Handlers and the test's own thread share the replies, the request list and
 * the stop flag under one mutex.
 */
#include "tests/support/HttpTestServer.h"

#include <atomic>
#include <condition_variable>
#include <httplib.h>
#include <map>
#include <mutex>
#include <QtGlobal>
#include <thread>

namespace testsupport {

namespace {

QByteArray bytes(const std::string& s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::string stdString(const QByteArray& b)
{
    // The size goes along, so a reply body with zero bytes inside is sent whole.
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Entries that the server library adds to the headers itself; the client never sent them.
bool isServerNote(const std::string& name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

} // namespace

QByteArray HttpTestServer::Request::header(QByteArrayView name) const
{
    for (const Header& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

struct HttpTestServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = -1;
    bool running = false;
    // Set when the loop returns, so that the constructor's wait ends even if the loop fails at
    // once.
    std::atomic<bool> listenEnded = false;

    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopRequested = false;
    std::map<QByteArray, Reply> replies;
    Reply defaultReply{404, {}, {}, std::chrono::milliseconds(0)};
    QList<Request> requests;

    // Runs before the library's routing, and "Handled" ends the processing there: a path gets its
    // canned reply whatever the method, with no route registered.
    httplib::Server::HandlerResponse handle(const httplib::Request& req, httplib::Response& res)
    {
        Request seen{bytes(req.method), bytes(req.target), bytes(req.version), bytes(req.path), {}};
        for (const auto& [name, value] : req.headers)
            if (!isServerNote(name))
                seen.headers.append({bytes(name), bytes(value)});

        Reply reply;
        {
            std::unique_lock lock(mutex);
            requests.append(seen);
            const auto it = replies.find(seen.path);
            // A copy made under the lock, so a setReply() during the delay doesn't change the
            // answer under way. The wait below releases the mutex, which lets other requests be
            // recorded meanwhile.
            reply = it != replies.end() ? it->second : defaultReply;
            if (reply.delay.count() > 0)
                stopping.wait_for(lock, reply.delay, [this] { return stopRequested; });
        }

        // Kept apart from the other headers because set_content() sets the Content-Type itself.
        // When a reply lists several, the last one counts.
        std::string contentType = "text/html";
        res.status = reply.status;
        for (const Header& h : reply.headers) {
            if (h.first.compare("Content-Type", Qt::CaseInsensitive) == 0)
                contentType = stdString(h.second);
            else
                res.set_header(stdString(h.first), stdString(h.second));
        }
        res.set_content(stdString(reply.body), contentType);
        return httplib::Server::HandlerResponse::Handled;
    }
};

HttpTestServer::HttpTestServer() : m_impl(std::make_unique<Impl>())
{
    Impl* impl = m_impl.get();
    // In seconds: an idle connection that a client keeps open soon lets go of its worker, so
    // stop() isn't held up long by it.
    impl->server.set_keep_alive_timeout(1);
    impl->server.set_pre_routing_handler(
        [impl](const httplib::Request& req, httplib::Response& res) { return impl->handle(req, res); });
    impl->port = impl->server.bind_to_any_port("127.0.0.1");
    if (impl->port <= 0)
        qFatal("HttpTestServer: no free port on 127.0.0.1");
    // The socket listens from here on: a connection waits in the backlog until the loop accepts it.
    impl->thread = std::thread([impl] {
        impl->server.listen_after_bind();
        impl->listenEnded = true;
    });
    // stop() only works once the loop runs, so wait for it.
    while (!impl->server.is_running() && !impl->listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    impl->running = true;
}

HttpTestServer::~HttpTestServer()
{
    stop();
}

quint16 HttpTestServer::port() const
{
    return static_cast<quint16>(m_impl->port);
}

QString HttpTestServer::url(const QString& rest) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port()) + rest;
}

void HttpTestServer::setReply(const QByteArray& path, Reply reply)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->replies[path] = std::move(reply);
}

void HttpTestServer::setDefaultReply(Reply reply)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->defaultReply = std::move(reply);
}

QList<HttpTestServer::Request> HttpTestServer::requests() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->requests;
}

void HttpTestServer::clearRequests()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->requests.clear();
}

void HttpTestServer::stop()
{
    if (!m_impl->running)
        return;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->stopRequested = true;
    }
    // Wakes the handlers that wait out a delay; otherwise the join below would last until their
    // delays had passed.
    m_impl->stopping.notify_all();
    m_impl->server.stop();
    m_impl->thread.join();
    m_impl->running = false;
}

} // namespace testsupport
