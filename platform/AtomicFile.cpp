#include "platform/AtomicFile.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace platform {

namespace {

#ifdef Q_OS_UNIX

// The reason in the operator's language for the errors a file write commonly meets; the system's own text for
// the rest.
QString reasonOf(int error)
{
    switch (error) {
    case EACCES:
        return QStringLiteral("没有写入权限");
    case EPERM:
        return QStringLiteral("不允许的操作");
    case ENOENT:
        return QStringLiteral("文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("路径中的一项不是文件夹");
    case EISDIR:
        return QStringLiteral("同名的文件夹已存在");
    case EINVAL:
        return QStringLiteral("不是普通文件");
    case ENOSPC:
        return QStringLiteral("磁盘空间不足");
    case EDQUOT:
        return QStringLiteral("超出磁盘配额");
    case EROFS:
        return QStringLiteral("只读的文件系统");
    case EFBIG:
        return QStringLiteral("文件过大");
    case ETXTBSY:
    case EBUSY:
        return QStringLiteral("文件正被使用");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件过多");
    case ENAMETOOLONG:
        return QStringLiteral("文件名过长");
    case ELOOP:
        return QStringLiteral("符号链接层数过多");
    case EIO:
        return QStringLiteral("输入/输出错误");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// access() lets root write anything; a file or folder without any write bit counts as read-only all the same.
bool writable(const QByteArray& path, const struct stat& st)
{
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return false;
    }
    return ::access(path.constData(), W_OK) == 0;
}

// A temporary file that is closed and removed unless it has been renamed into place.
class TempFile {
public:
    explicit TempFile(QByteArray pathTemplate)
        : m_path(std::move(pathTemplate)), m_fd(::mkstemp(m_path.data()))
    {
    }
    ~TempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_renamed && m_created)
            ::unlink(m_path.constData());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    bool writeAll(const QByteArray& bytes)
    {
        const char* p = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                errno = ENOSPC;
            if (n <= 0)
                return false;
            p += n;
            left -= n;
        }
        return true;
    }
    bool closeAndRename(const QByteArray& target)
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 || ::rename(m_path.constData(), target.constData()) != 0)
            return false;
        m_renamed = true;
        return true;
    }

private:
    QByteArray m_path;
    int m_fd;
    bool m_created = m_fd >= 0;
    bool m_renamed = false;
};

bool replace(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    const QByteArray file = QFile::encodeName(info.absoluteFilePath());
    const QByteArray dir = QFile::encodeName(info.absolutePath());

    struct stat dirStat {};
    if (::stat(dir.constData(), &dirStat) != 0)
        return false;
    if (!S_ISDIR(dirStat.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    if (!writable(dir, dirStat))
        return false;
    struct stat fileStat {};
    const bool exists = ::stat(file.constData(), &fileStat) == 0;
    if (!exists && errno != ENOENT)
        return false;
    if (exists && !S_ISREG(fileStat.st_mode)) {
        errno = S_ISDIR(fileStat.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (exists && !writable(file, fileStat))
        return false;

    mode_t mode = fileStat.st_mode & 07777;
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    TempFile temp(dir + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX");
    if (!temp.isOpen() || !temp.writeAll(bytes) || ::fchmod(temp.fd(), mode) != 0)
        return false;
    if (exists && (fileStat.st_uid != ::geteuid() || fileStat.st_gid != ::getegid())) {
        // Keeps the file usable by its owner's other programs; only root may give a file away.
        if (::fchown(temp.fd(), fileStat.st_uid, fileStat.st_gid) != 0 && ::geteuid() == 0)
            return false;
    }
    if (::fsync(temp.fd()) != 0 || !temp.closeAndRename(file))
        return false;

    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

#endif

} // namespace

bool replaceFile(const QString& path, const QByteArray& bytes, QString* reason)
{
#ifdef Q_OS_UNIX
    errno = 0;
    if (replace(path, bytes))
        return true;
    if (reason)
        *reason = reasonOf(errno ? errno : EIO);
    return false;
#else
    const QFileInfo info(path);
    QSaveFile file(path);
    // Unbuffered, so that a failed write shows here and not as a short file that commit() accepts.
    const bool ok = !(info.exists() && !info.isWritable()) &&
                    file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                    file.write(bytes) == bytes.size() && file.commit();
    if (!ok && reason)
        *reason = file.errorString();
    return ok;
#endif
}

} // namespace platform
