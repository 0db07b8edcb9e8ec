#pragma once

#include <optional>
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace platform {
struct DeploymentSettings;
}

namespace testsupport {

// A PostgreSQL server of the test's own: a fresh cluster in a temporary folder, listening on a free port
// of 127.0.0.1 only, run as the "postgres" system user when the test runs as root. It stands for the
// transfer database: a login role owns a database with getdate() and an empty T_CLIENT.
// The server stops when the object dies, and with the thread that created it should the test crash.
// Making one also switches off the communication log of the PostgreSQL ODBC driver for the process
// (quietOdbcDrivers()).
class PostgresCluster {
public:
    // Creates and starts the cluster; throws std::runtime_error with the tools' output on failure.
    PostgresCluster();
    // Stops the server and removes the folder.
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // Where the server listens.
    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    // The test database, its owner and the owner's password (which holds ";", "{", "}", "=" and blanks
    // at both ends, so it reaches the server only when the connection string quotes it).
    QString database() const { return QStringLiteral("transfer"); }
    QString user() const { return QStringLiteral("quandel"); }
    QString password() const { return QStringLiteral(" Pa;ss{w}or=d "); }

    // How far the server's clock, as getdate() gives it, runs ahead of UTC, in seconds: at least
    // twelve hours away from the test process's own local time.
    int serverUtcOffsetSecs() const { return m_serverOffsetSecs; }

    // Runs sql (one or more statements, one transaction) in the test database as the superuser; returns
    // the rows unaligned, one line each, fields joined by "|", no header; throws std::runtime_error
    // with psql's message on failure.
    QString psql(const QString& sql) const;
    // text as a single-quoted SQL literal.
    static QString literal(const QString& text);
    // The number of sessions the test role has open on the server, as text.
    QString openSessions() const;
    // Adds a row to T_CLIENT; a missing ip stores null, F_LastDateTime is 2000-01-01 00:00:00.
    void addClient(const QString& clientId, const QString& password, const std::optional<QString>& ip) const;

    // Makes the database driver "MSSQL" of settings stand for this server: the "PostgreSQL Unicode"
    // ODBC driver, this port, no TDS version.
    void pointMssqlAt(platform::DeploymentSettings& settings) const;
    // Deployment settings whose "MSSQL" stands for this server, the rest the build's defaults.
    platform::DeploymentSettings settings() const;

private:
    struct Account {
        bool switchUser = false;
        uid_t uid = 0;
        gid_t gid = 0;
    };
    struct ToolResult {
        int exitCode;
        QString output;
        QString errors;
    };

    ToolResult runTool(const QString& tool, const QStringList& args) const;
    void runToolOrThrow(const QString& tool, const QStringList& args) const;
    pid_t spawn(const QString& program, const QStringList& args, int stdoutFd, int stderrFd) const;
    bool startServer();
    void stopServer();
    QString psqlIn(const QString& database, const QString& sql) const;
    QString serverLog() const;

    QString m_binDir;
    QString m_folder;
    Account m_account;
    int m_port = 0;
    int m_serverOffsetSecs = 0;
    pid_t m_serverPid = -1;
};

// Points the process's ODBC driver manager at a copy of the system's driver list in which the PostgreSQL
// driver's communication log (CommLog) is off: Debian registers it on, and psqlODBC then leaves a
// /tmp/psqlodbc_*.log behind every process, whatever the connection string says. The copy lives until the
// process ends; call it before the first connection. Throws std::runtime_error when it can't be written.
void quietOdbcDrivers();

// A TCP port of 127.0.0.1 that is bound but refuses every connection while the object lives: a server
// that can't be reached.
class RefusingPort {
public:
    // Binds the port; throws std::runtime_error on failure.
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace testsupport
