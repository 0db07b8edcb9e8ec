#pragma once

namespace testsupport {

// Stands for a SQL Server on 127.0.0.1: a TCP port that listens and only counts the connections that
// reach it. Nobody answers them, so a client gives up after its login time-out; a test learns which port
// the client chose.
class FakeTdsListener {
public:
    // Listens on a free port of 127.0.0.1; throws std::runtime_error when it can't.
    FakeTdsListener();
    ~FakeTdsListener();
    FakeTdsListener(const FakeTdsListener&) = delete;
    FakeTdsListener& operator=(const FakeTdsListener&) = delete;

    int port() const { return m_port; }
    // Takes the connections that arrived since the last call and gives their number.
    int takeConnections();

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace testsupport
