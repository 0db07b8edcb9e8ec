/*
 * Answers SQL Server Browser lookups on UDP port 1434 from a background thread. The constructor
 * binds the socket before starting the thread, so a request sent once it returns is already queued
 * for serve(). That loop records each requested name, looks up its port and replies. The recorded
 * names are shared with the caller under m_mutex, while the instance map is only read.
 */
#include "tests/support/FakeSqlBrowser.h"
#include "tests/support/LoopbackSocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

using namespace std::chrono_literals;

using loopback::fail;

} // namespace

FakeSqlBrowser::FakeSqlBrowser(const QMap<QString, int>& instances) : m_instances(instances)
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        fail("socket");
    const sockaddr_in address = loopback::address(1434);
    // The port is fixed: a test of another build on this machine may hold it for a moment.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EADDRINUSE || std::chrono::steady_clock::now() >= deadline) {
            // close() may overwrite errno, so the bind error is put back before fail() is called.
            const int saved = errno;
            ::close(m_fd);
            errno = saved;
            fail("bind UDP 127.0.0.1:1434");
        }
        std::this_thread::sleep_for(100ms);
    }
    m_thread = std::thread([this] { serve(); });
}

FakeSqlBrowser::~FakeSqlBrowser()
{
    // The flag must be set before the join or the loop would never end, and the socket is closed
    // only after the thread has stopped using it.
    m_stop = true;
    m_thread.join();
    ::close(m_fd);
}

QByteArrayList FakeSqlBrowser::asked() const
{
    const std::lock_guard lock(m_mutex);
    return m_asked;
}

void FakeSqlBrowser::serve()
{
    char buffer[1024];
    while (!m_stop) {
        pollfd incoming{m_fd, POLLIN, 0};
        // The 50 ms timeout lets the loop notice m_stop when no requests arrive.
        if (::poll(&incoming, 1, 50) <= 0)
            continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        // CLNT_UCAST_INST: 0x04, then the instance name, ended by a zero byte.
        if (n < 2 || buffer[0] != 0x04)
            continue;
        QByteArray name(buffer + 1, n - 1);
        if (name.endsWith('\0'))
            name.chop(1);
        {
            // Recorded before the lookup and the reply, so unknown names are listed too and a
            // client that has its answer will find its request in asked().
            const std::lock_guard lock(m_mutex);
            m_asked.append(name);
        }
        const auto it = m_instances.constFind(QString::fromLatin1(name));
        if (it == m_instances.cend())
            continue; // the Browser stays silent for an instance it doesn't know
        // SVR_RESP: 0x05, the length (little-endian), then the instance's description.
        const QByteArray description = "ServerName;QUANDELTEST;InstanceName;" + name +
                                       ";IsClustered;No;Version;15.0.2000.5;tcp;" + QByteArray::number(*it) +
                                       ";;";
        QByteArray reply;
        reply.append(char(0x05));
        // Low byte first: a 4-character name with a 4-digit port gives 86 bytes, sent as 0x56
        // 0x00.
        reply.append(char(description.size() & 0xFF));
        reply.append(char(description.size() >> 8));
        reply.append(description);
        ::sendto(m_fd, reply.constData(), static_cast<size_t>(reply.size()), 0,
                 reinterpret_cast<const sockaddr*>(&from), fromLength);
    }
}

} // namespace testsupport
