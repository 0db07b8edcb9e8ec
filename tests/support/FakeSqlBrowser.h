#pragma once

#include <atomic>
#include <mutex>
#include <QByteArrayList>
#include <QMap>
#include <QString>
#include <thread>

namespace testsupport {

// Stands for the SQL Server Browser on UDP 127.0.0.1:1434: answers a client's question for an instance it
// knows with that instance's TCP port, as the Browser does for a named instance such as SQLEXPRESS, and
// records the names asked for. Binding waits while another process holds the port, up to a minute.
class FakeSqlBrowser {
public:
    // Answers for the instances (name to TCP port); throws std::runtime_error when the port can't be had.
    explicit FakeSqlBrowser(const QMap<QString, int>& instances);
    // Stops answering and frees the port.
    ~FakeSqlBrowser();
    FakeSqlBrowser(const FakeSqlBrowser&) = delete;
    FakeSqlBrowser& operator=(const FakeSqlBrowser&) = delete;

    // The instance names asked for so far, oldest first.
    QByteArrayList asked() const;

private:
    void serve();

    QMap<QString, int> m_instances;
    int m_fd = -1;
    std::atomic<bool> m_stop = false;
    mutable std::mutex m_mutex;
    QByteArrayList m_asked;
    std::thread m_thread;
};

} // namespace testsupport
