/*
 * Runs a private PostgreSQL server in a temporary folder and fits it out to take the place of the
 * SQL Server in the settings, with a getdate() function and a client table. The constructor goes
 * through initdb, access rules, server start, role, database and schema in that order, and undoes
 * everything when a step fails. Tools and server are both launched by spawn(); runTool() adds
 * pipes and waits for the end, and the psql helpers build on it. Administration goes through a
 * socket in the folder, while clients connect over TCP with a password.
 */
#include "tests/support/PostgresCluster.h"

#include "platform/DeploymentSettings.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

using namespace std::chrono_literals;

[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

// Takes the reason from errno, so it must be called right after the call that failed.
QString systemError(const QString& what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Closes the descriptor it holds when it goes out of scope.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return m_fd; }
    // Closes ahead of the end of scope. The descriptor becomes -1, so a second reset() or the
    // destructor does nothing more.
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// The folder of initdb, postgres, pg_isready and psql: Debian keeps them per major version, newest wins.
QString findBinDir()
{
    QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator collator;
    // Runs of digits compare as numbers: 16 comes before 9 in this descending order, where plain
    // text order would put 9 first.
    collator.setNumericMode(true);
    std::sort(versions.begin(), versions.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) > 0; });
    for (const QString& version : versions) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
        // A version folder without the server programs, as a client-only installation leaves it,
        // is passed over.
        if (QFileInfo::exists(bin + QStringLiteral("/initdb")) &&
            QFileInfo::exists(bin + QStringLiteral("/postgres")))
            return bin;
    }
    // On systems with another layout, the folder of the initdb on the PATH is used for the other
    // tools too.
    const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    if (!initdb.isEmpty())
        return QFileInfo(initdb).absolutePath();
    fail(QStringLiteral("PostgreSQL server tools not found (install the postgresql package)"));
}

// A port of 127.0.0.1 that nothing listens on at the moment.
int freeLoopbackPort()
{
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        fail(systemError(QStringLiteral("socket")));
    // The port stays 0, which makes bind() pick a free one; getsockname() then tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail(systemError(QStringLiteral("bind 127.0.0.1")));
    // The probe socket closes on return, so another process can take the port before the server
    // binds it. startServer() then returns false, and the constructor tries again with a new port.
    return ntohs(address.sin_port);
}

// The environment of the tools: no PG* variable of the caller's reaches them.
std::vector<std::string> toolEnvironment(const QString& home)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // HOME is replaced below by the cluster's folder, so that files such as the caller's
        // ~/.pgpass have no effect. The old entry is dropped to keep the name from appearing
        // twice.
        if (std::strncmp(*e, "PG", 2) == 0 || std::strncmp(*e, "HOME=", 5) == 0)
            continue;
        env.emplace_back(*e);
    }
    env.push_back("HOME=" + home.toStdString());
    env.emplace_back("PGCLIENTENCODING=UTF8");
    return env;
}

// The result points into the strings themselves: the vector must outlive it and stay unchanged.
// The null pointer at the end is what execve() needs to find the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Reads both descriptors to their end.
void readAll(int outFd, int errFd, QByteArray& out, QByteArray& err)
{
    // Both pipes are watched at once. Reading one to its end first could hang: a child that fills
    // the other pipe blocks and never closes the first.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    QByteArray* sinks[2] = {&out, &err};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            fail(systemError(QStringLiteral("poll")));
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            // A hang-up without data comes here as well, and read() then gives 0, the end of the
            // stream.
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, n);
            } else if (n == 0 || errno != EINTR) {
                // poll() skips negative descriptors, so a finished pipe no longer wakes the loop
                // while the other goes on.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

// Gives the exit code, or 128 plus the signal number as shells do: a process killed by SIGKILL (9)
// gives 137. The result is -1 when waitpid() itself fails.
int waitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

PostgresCluster::PostgresCluster()
{
    quietOdbcDrivers();
    m_binDir = findBinDir();
    if (::geteuid() == 0) {
        // The server refuses to run as root.
        const passwd* pw = ::getpwnam("postgres");
        if (!pw)
            fail(QStringLiteral("the system user \"postgres\" is missing (install the postgresql package)"));
        m_account = {true, pw->pw_uid, pw->pw_gid};
    }
    // As root, a folder that the postgres user can reach whatever TMPDIR says.
    const QString base = m_account.switchUser ? QStringLiteral("/tmp") : QDir::tempPath();
    QByteArray folder = QFile::encodeName(base + QStringLiteral("/quandel-pg-XXXXXX"));
    // mkdtemp() writes the final name over the X's in this array and opens the folder to its owner
    // alone, hence the chown below when root creates it.
    if (!::mkdtemp(folder.data()))
        fail(systemError(QStringLiteral("mkdtemp in ") + base));
    m_folder = QFile::decodeName(folder);

    // A constructor that throws gets no destructor call, so the server and the folder have to be
    // cleaned up here.
    try {
        if (m_account.switchUser && ::chown(folder.constData(), m_account.uid, m_account.gid) != 0)
            fail(systemError(QStringLiteral("chown ") + m_folder));

        const QString data = m_folder + QStringLiteral("/data");
        // The trust rule that initdb writes never takes effect: pg_hba.conf is replaced below,
        // before the server first starts. Syncing is left out because the data is thrown away.
        runToolOrThrow(QStringLiteral("initdb"),
                       {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"),
                        QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("--locale=C"),
                        QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-sync")});
        // The superuser only through the private socket; everyone else by password over TCP.
        {
            const QString hba = data + QStringLiteral("/pg_hba.conf");
            QFile file(hba);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write("local all postgres trust\nhost all all 127.0.0.1/32 scram-sha-256\n") < 0)
                fail(QStringLiteral("cannot write ") + hba);
            file.close();
            if (m_account.switchUser &&
                ::chown(QFile::encodeName(hba).constData(), m_account.uid, m_account.gid) != 0)
                fail(systemError(QStringLiteral("chown ") + hba));
        }

        bool started = false;
        // Each attempt picks another port. Only a server that exits early is tried again; one that
        // runs but doesn't get ready makes startServer() throw.
        for (int attempt = 0; attempt < 5 && !started; ++attempt)
            started = startServer();
        if (!started)
            fail(QStringLiteral("the PostgreSQL server did not start:\n") + serverLog());

        // A clock far from the caller's, so that a time the caller makes can't pass for the server's.
        m_serverOffsetSecs = QDateTime::currentDateTime().offsetFromUtc() <= 0 ? 14 * 3600 : -12 * 3600;

        psqlIn(QStringLiteral("postgres"),
               QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2").arg(user(), literal(password())));
        // A call of its own, because CREATE DATABASE can't run inside a transaction and psql sends
        // several statements of one -c as a single transaction.
        psqlIn(QStringLiteral("postgres"),
               QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(database(), user()));
        // SET ROLE makes the test user, not the superuser, the owner of the function and the
        // table. With an offset of 50400 seconds, getdate() at 10:00 UTC gives 00:00 of the next
        // day, without a time zone.
        psql(QStringLiteral("SET ROLE %1;"
                            "CREATE FUNCTION getdate() RETURNS timestamp LANGUAGE sql STABLE"
                            " AS $$SELECT (now() AT TIME ZONE INTERVAL '%2 seconds')::timestamp$$;"
                            "CREATE TABLE T_CLIENT (F_ClientID varchar(50), F_Password varchar(50),"
                            " F_IP varchar(100), F_LastDateTime timestamp)")
                 .arg(user())
                 .arg(m_serverOffsetSecs));
    } catch (...) {
        stopServer();
        QDir(m_folder).removeRecursively();
        throw;
    }
}

PostgresCluster::~PostgresCluster()
{
    // The server goes first, since it still writes into the folder until it has stopped.
    stopServer();
    QDir(m_folder).removeRecursively();
}

pid_t PostgresCluster::spawn(const QString& program, const QStringList& args, int stdoutFd,
                             int stderrFd) const
{
    // Everything the child needs is made before fork: after it, only async-signal-safe calls.
    std::vector<std::string> argStrings{QFile::encodeName(program).toStdString()};
    for (const QString& arg : args)
        argStrings.push_back(arg.toStdString());
    std::vector<char*> argv = pointers(argStrings);
    std::vector<std::string> envStrings = toolEnvironment(m_folder);
    std::vector<char*> envp = pointers(envStrings);
    const std::string cwd = QFile::encodeName(m_folder).toStdString();
    const Account account = m_account;
    const pid_t parent = ::getpid();
    // Standard input for the child, so that a tool that asks for something gets an end of file
    // instead of waiting.
    UniqueFd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (devNull.get() < 0)
        fail(systemError(QStringLiteral("open /dev/null")));

    // The child never leaves the block below by returning. It becomes the program or ends through
    // _exit(), which skips the exit handlers inherited from the test process: 126 when its setup
    // failed, 125 when the parent is gone, 127 when the program couldn't be run.
    const pid_t pid = ::fork();
    if (pid < 0)
        fail(systemError(QStringLiteral("fork")));
    if (pid == 0) {
        // The copies made by dup2() lack the close-on-exec flag, so descriptors 0 to 2 survive
        // into the program.
        if (::dup2(devNull.get(), 0) < 0 || ::dup2(stdoutFd, 1) < 0 || ::dup2(stderrFd, 2) < 0)
            ::_exit(126);
        ::syscall(SYS_close_range, 3U, ~0U, 0U);
        // The groups change before the user: after setuid() the process no longer has the right to
        // change them.
        if (account.switchUser &&
            (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0))
            ::_exit(126);
        // After the change of user, which clears it: the server dies with the thread that started it.
        ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
        // If the parent died before prctl() took effect, no signal would ever come; the changed
        // parent id reveals that case.
        if (::getppid() != parent)
            ::_exit(125);
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// Returns a non-zero exit code instead of throwing, because startServer() expects pg_isready to
// fail for a while. runToolOrThrow() and psqlIn() turn such a code into an exception.
PostgresCluster::ToolResult PostgresCluster::runTool(const QString& tool, const QStringList& args) const
{
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        fail(systemError(QStringLiteral("pipe")));
    UniqueFd outRead(out[0]);
    UniqueFd outWrite(out[1]);
    if (::pipe2(err, O_CLOEXEC) != 0)
        fail(systemError(QStringLiteral("pipe")));
    UniqueFd errRead(err[0]);
    UniqueFd errWrite(err[1]);

    const pid_t pid = spawn(m_binDir + u'/' + tool, args, outWrite.get(), errWrite.get());
    // The parent's copies of the write ends must be closed, or readAll() would never see the end
    // of the pipes.
    outWrite.reset();
    errWrite.reset();
    QByteArray output;
    QByteArray errors;
    readAll(outRead.get(), errRead.get(), output, errors);
    // Waited for only after reading, as a tool with more output than a pipe holds can't exit until
    // someone reads it.
    const int exitCode = waitForExit(pid);
    return {exitCode, QString::fromUtf8(output), QString::fromUtf8(errors)};
}

void PostgresCluster::runToolOrThrow(const QString& tool, const QStringList& args) const
{
    const ToolResult result = runTool(tool, args);
    if (result.exitCode != 0) {
        fail(QStringLiteral("%1 failed (exit %2):\n%3%4")
                 .arg(tool)
                 .arg(result.exitCode)
                 .arg(result.output, result.errors));
    }
}

// Gives true once the server accepts connections and false when it exited before that. It throws
// when neither happens within a minute.
bool PostgresCluster::startServer()
{
    m_port = freeLoopbackPort();
    const QString log = m_folder + QStringLiteral("/server.log");
    // Opened for appending, so the messages of failed attempts stay in the log that the
    // constructor reports.
    UniqueFd logFd(
        ::open(QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (logFd.get() < 0)
        fail(systemError(QStringLiteral("open ") + log));

    const auto setting = [](const QString& s) { return QStringList{QStringLiteral("-c"), s}; };
    QStringList args{QStringLiteral("-D"), m_folder + QStringLiteral("/data")};
    args << setting(QStringLiteral("listen_addresses=127.0.0.1"))
         << setting(QStringLiteral("port=%1").arg(m_port))
         << setting(QStringLiteral("unix_socket_directories=") + m_folder)
         << setting(QStringLiteral("fsync=off")) << setting(QStringLiteral("max_connections=20"));
    m_serverPid = spawn(m_binDir + QStringLiteral("/postgres"), args, logFd.get(), logFd.get());

    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG gives 0 while the server runs. Once it has exited, this call also reaps it, and
        // its process id must not be signalled again, so the id is cleared.
        if (::waitpid(m_serverPid, &status, WNOHANG) == m_serverPid) {
            // Most likely someone took the port in the meantime.
            m_serverPid = -1;
            return false;
        }
        // A host that begins with a slash is a socket folder, so this asks through the private
        // socket, not over TCP.
        const ToolResult ready =
            runTool(QStringLiteral("pg_isready"),
                    {QStringLiteral("-q"), QStringLiteral("-h"), m_folder, QStringLiteral("-p"),
                     QString::number(m_port), QStringLiteral("-U"), QStringLiteral("postgres"),
                     QStringLiteral("-d"), QStringLiteral("postgres")});
        if (ready.exitCode == 0)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    // Stopped before the log is read, so that the report includes the server's last messages.
    stopServer();
    fail(QStringLiteral("the PostgreSQL server did not get ready in time:\n") + serverLog());
}

void PostgresCluster::stopServer()
{
    // Makes a second call harmless, and keeps kill() from getting 0 or -1, which address a whole
    // process group or every process within reach.
    if (m_serverPid <= 0)
        return;
    // Fast shutdown: ends the sessions still open and stops.
    ::kill(m_serverPid, SIGINT);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    int status = 0;
    while (::waitpid(m_serverPid, &status, WNOHANG) == 0) {
        // A server that hasn't stopped after 30 seconds is killed; the wait that follows is then
        // short and leaves no zombie.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_serverPid, SIGKILL);
            waitForExit(m_serverPid);
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    m_serverPid = -1;
}

QString PostgresCluster::serverLog() const
{
    // An empty text when there is no log yet, so that a failure report can still be put together.
    QFile file(m_folder + QStringLiteral("/server.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString PostgresCluster::psqlIn(const QString& database, const QString& sql) const
{
    // The options reduce the output to bare values, without column names or a row count, and -X
    // skips psqlrc files. The superuser connects through the socket folder, the only way
    // pg_hba.conf lets it in without a password.
    const ToolResult result =
        runTool(QStringLiteral("psql"),
                {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                 QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), m_folder,
                 QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"),
                 QStringLiteral("postgres"), QStringLiteral("-d"), database, QStringLiteral("-c"), sql});
    if (result.exitCode != 0)
        fail(QStringLiteral("psql failed (exit %1) on: %2\n%3").arg(result.exitCode).arg(sql, result.errors));
    QString output = result.output;
    // Only the line end that psql adds is cut: "3\n" becomes "3", and further line breaks in a
    // value stay.
    if (output.endsWith(u'\n'))
        output.chop(1);
    return output;
}

QString PostgresCluster::psql(const QString& sql) const
{
    return psqlIn(database(), sql);
}

QString PostgresCluster::openSessions() const
{
    // Counts the test user's sessions alone; the psql that asks is logged in as postgres and so
    // isn't among them.
    return psql(
        QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = %1").arg(literal(user())));
}

QString PostgresCluster::literal(const QString& text)
{
    QString doubled = text;
    // A quote inside the text is doubled, so O'Brien becomes 'O''Brien'. Backslashes stay as they
    // are, which fits the server's default of standard-conforming strings.
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

void PostgresCluster::addClient(const QString& clientId, const QString& password,
                                const std::optional<QString>& ip) const
{
    // One arg() call fills all three places in a single pass, so a "%2" inside a client's name or
    // password isn't taken for a placeholder. Without an ip the column is NULL, which differs from
    // an empty text.
    psql(QStringLiteral("INSERT INTO T_CLIENT (F_ClientID, F_Password, F_IP, F_LastDateTime)"
                        " VALUES (%1, %2, %3, '2000-01-01 00:00:00')")
             .arg(literal(clientId), literal(password), ip ? literal(*ip) : QStringLiteral("NULL")));
}

void PostgresCluster::pointMssqlAt(platform::DeploymentSettings& settings) const
{
    // Just these three fields change, so a test can adjust the others before or after.
    settings.mssqlOdbcDriver = QStringLiteral("PostgreSQL Unicode");
    settings.mssqlPort = m_port;
    settings.mssqlTdsVersion.clear();
}

platform::DeploymentSettings PostgresCluster::settings() const
{
    platform::DeploymentSettings settings = platform::DeploymentSettings::defaults();
    pointMssqlAt(settings);
    return settings;
}

void quietOdbcDrivers()
{
    // The copy is made once per process, on the first call. Later calls must not read the source
    // again, as ODBCSYSINI then names the copy's own folder.
    static const QString folder = [] {
        // Static, so that the folder lasts until the process ends and not just until the lambda
        // returns.
        static QTemporaryDir dir;
        if (!dir.isValid())
            fail(QStringLiteral("no temporary folder for the ODBC driver list"));
        const QString systemFolder = qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"));
        QFile source(systemFolder + QStringLiteral("/odbcinst.ini"));
        if (!source.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read ") + source.fileName());
        QByteArray text;
        for (const QByteArray& line : source.readAll().split('\n')) {
            const QByteArray trimmed = line.trimmed();
            // Matches in any case and with leading blanks: "CommLog = 1" becomes "CommLog=0",
            // while other lines are copied as they are.
            text += trimmed.toLower().startsWith("commlog") ? QByteArray("CommLog=0") : line;
            text += '\n';
        }
        QFile copy(dir.filePath(QStringLiteral("odbcinst.ini")));
        if (!copy.open(QIODevice::WriteOnly) || copy.write(text) != text.size())
            fail(QStringLiteral("cannot write ") + copy.fileName());
        return dir.path();
    }();
    // unixODBC looks for odbcinst.ini in the folder this variable names, so this has to happen
    // before the first ODBC connection.
    qputenv("ODBCSYSINI", QFile::encodeName(folder));
}

// Keeps the port bound for as long as the object lives, so no other process can start to listen on
// it and accept what should be refused.
RefusingPort::RefusingPort()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        fail(systemError(QStringLiteral("socket")));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Bound without listen: the kernel answers every connection attempt with a reset.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Composed before close(), which may overwrite errno. The socket is closed by hand because
        // the destructor doesn't run when the constructor throws.
        const QString message = systemError(QStringLiteral("bind 127.0.0.1"));
        ::close(m_fd);
        fail(message);
    }
    m_port = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort()
{
    ::close(m_fd);
}

} // namespace testsupport
