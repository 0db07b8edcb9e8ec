#include "tests/support/FakeTdsListener.h"
#include "tests/support/LoopbackSocket.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

using loopback::fail;

} // namespace

FakeTdsListener::FakeTdsListener()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        fail("socket");
    sockaddr_in address = loopback::address(0);
    socklen_t length = sizeof address;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_fd, 8) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int saved = errno;
        ::close(m_fd);
        errno = saved;
        fail("listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
}

FakeTdsListener::~FakeTdsListener()
{
    ::close(m_fd);
}

int FakeTdsListener::takeConnections()
{
    // The kernel completed each handshake and queued it; a queued connection is taken even after the
    // client has given up on it.
    int count = 0;
    while (true) {
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR)
                continue;
            return count; // EAGAIN: none left
        }
        ::close(client);
        ++count;
    }
}

} // namespace testsupport
