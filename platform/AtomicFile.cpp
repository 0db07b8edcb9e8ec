#include "platform/AtomicFile.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <atomic>
#include <QDir>
#include <string>
#include <windows.h>
#endif

namespace platform {

namespace {

// The reasons a file write commonly fails for, each worded once for the operator whatever the system.
enum class Reason {
    NoPermission,
    NotAllowed,
    NoFolder,
    AlreadyExists,
    NotAFolder,
    FolderOfThatName,
    NotARegularFile,
    DiskFull,
    OverQuota,
    ReadOnlyFileSystem,
    FileTooLarge,
    InUse,
    TooManyOpen,
    NameTooLong,
    TooManyLinks,
    InputOutput,
    InvalidName,
};

QString reasonText(Reason reason)
{
    switch (reason) {
    case Reason::NoPermission:
        return QStringLiteral("没有写入权限");
    case Reason::NotAllowed:
        return QStringLiteral("不允许的操作");
    case Reason::NoFolder:
        return QStringLiteral("文件夹不存在");
    case Reason::AlreadyExists:
        return QStringLiteral("同名的文件已存在");
    case Reason::NotAFolder:
        return QStringLiteral("路径中的一项不是文件夹");
    case Reason::FolderOfThatName:
        return QStringLiteral("同名的文件夹已存在");
    case Reason::NotARegularFile:
        return QStringLiteral("不是普通文件");
    case Reason::DiskFull:
        return QStringLiteral("磁盘空间不足");
    case Reason::OverQuota:
        return QStringLiteral("超出磁盘配额");
    case Reason::ReadOnlyFileSystem:
        return QStringLiteral("只读的文件系统");
    case Reason::FileTooLarge:
        return QStringLiteral("文件过大");
    case Reason::InUse:
        return QStringLiteral("文件正被使用");
    case Reason::TooManyOpen:
        return QStringLiteral("打开的文件过多");
    case Reason::NameTooLong:
        return QStringLiteral("文件名过长");
    case Reason::TooManyLinks:
        return QStringLiteral("符号链接层数过多");
    case Reason::InputOutput:
        return QStringLiteral("输入/输出错误");
    case Reason::InvalidName:
        return QStringLiteral("文件名无效");
    }
    return {};
}

} // namespace

#ifdef Q_OS_UNIX

namespace {

// The reason in the operator's language for the errors a file write commonly meets; the system's own text for
// the rest.
QString reasonOf(int error)
{
    switch (error) {
    case EACCES:
        return reasonText(Reason::NoPermission);
    case EPERM:
        return reasonText(Reason::NotAllowed);
    case ENOENT:
        return reasonText(Reason::NoFolder);
    case EEXIST:
        return reasonText(Reason::AlreadyExists);
    case ENOTDIR:
        return reasonText(Reason::NotAFolder);
    case EISDIR:
        return reasonText(Reason::FolderOfThatName);
    case EINVAL:
        return reasonText(Reason::NotARegularFile);
    case ENOSPC:
        return reasonText(Reason::DiskFull);
    case EDQUOT:
        return reasonText(Reason::OverQuota);
    case EROFS:
        return reasonText(Reason::ReadOnlyFileSystem);
    case EFBIG:
        return reasonText(Reason::FileTooLarge);
    case ETXTBSY:
    case EBUSY:
        return reasonText(Reason::InUse);
    case EMFILE:
    case ENFILE:
        return reasonText(Reason::TooManyOpen);
    case ENAMETOOLONG:
        return reasonText(Reason::NameTooLong);
    case ELOOP:
        return reasonText(Reason::TooManyLinks);
    case EIO:
        return reasonText(Reason::InputOutput);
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

} // namespace

struct AtomicFile::Impl {
    QByteArray file;     // the target, encoded for the system
    QByteArray dir;      // its folder
    QByteArray tempPath; // the new file
    int fd = -1;
    bool exists = false; // whether the target existed at open()
    bool keep = false;   // an existing target is never replaced
    bool synced = false; // sync() done and nothing written since
    struct stat fileStat {};

    bool isOpen() const { return fd >= 0; }

    ~Impl()
    {
        if (fd >= 0)
            ::close(fd);
        if (!tempPath.isEmpty())
            ::unlink(tempPath.constData());
    }

    bool open(const QFileInfo& info)
    {
        file = QFile::encodeName(info.absoluteFilePath());
        dir = QFile::encodeName(info.absolutePath());
        struct stat dirStat {};
        if (::stat(dir.constData(), &dirStat) != 0)
            return false;
        if (!S_ISDIR(dirStat.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        if (!writable(dir, dirStat))
            return false;
        exists = ::stat(file.constData(), &fileStat) == 0;
        if (!exists && errno != ENOENT)
            return false;
        if (exists && keep) {
            errno = EEXIST;
            return false;
        }
        if (exists && !S_ISREG(fileStat.st_mode)) {
            errno = S_ISDIR(fileStat.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        if (exists && !writable(file, fileStat))
            return false;

        QByteArray pattern = dir + "/." + file.mid(file.lastIndexOf('/') + 1) + ".XXXXXX";
        fd = ::mkstemp(pattern.data());
        if (fd < 0)
            return false;
        tempPath = pattern;
        return true;
    }

    bool write(QByteArrayView bytes)
    {
        const char* p = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                errno = ENOSPC;
            if (n <= 0)
                return false;
            p += n;
            left -= n;
        }
        synced = false;
        return true;
    }

    bool sync()
    {
        mode_t mode = fileStat.st_mode & 07777;
        if (!exists) {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd, mode) != 0)
            return false;
        if (exists && (fileStat.st_uid != ::geteuid() || fileStat.st_gid != ::getegid())) {
            // Keeps the file usable by its owner's other programs; only root may give a file away.
            if (::fchown(fd, fileStat.st_uid, fileStat.st_gid) != 0 && ::geteuid() == 0)
                return false;
        }
        // The flush before the rename is what makes the replace safe against a crash.
        if (::fsync(fd) != 0)
            return false;
        synced = true;
        return true;
    }

    bool commit()
    {
        if (!synced && !sync())
            return false;
        const int closing = fd;
        fd = -1;
        if (::close(closing) != 0)
            return false;
        if (keep) {
            // A second name that fails where one exists; the new file's own name goes after.
            if (::link(tempPath.constData(), file.constData()) != 0) {
                if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
                    return false;
                // A file system without links: the check and the rename, as near together as can be.
                struct stat st {};
                if (::lstat(file.constData(), &st) == 0) {
                    errno = EEXIST;
                    return false;
                }
                if (::rename(tempPath.constData(), file.constData()) != 0)
                    return false;
            } else {
                ::unlink(tempPath.constData());
            }
        } else if (::rename(tempPath.constData(), file.constData()) != 0) {
            return false;
        }
        tempPath.clear();

        const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
        return true;
    }
};

namespace {

// What the system said of the failed call, in the operator's language; errno cleared before each step.
void clearSystemError()
{
    errno = 0;
}

QString systemFailure()
{
    return reasonOf(errno ? errno : EIO);
}

} // namespace

#else

namespace {

// The reason in the operator's language for the errors a file write commonly meets; the system's own text for
// the rest.
QString reasonOf(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return reasonText(Reason::NoPermission);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return reasonText(Reason::NoFolder);
    case ERROR_DIRECTORY:
        return reasonText(Reason::NotAFolder);
    case ERROR_ALREADY_EXISTS:
        return reasonText(Reason::FolderOfThatName);
    case ERROR_FILE_EXISTS:
        return reasonText(Reason::AlreadyExists);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return reasonText(Reason::DiskFull);
    case ERROR_WRITE_PROTECT:
        return reasonText(Reason::ReadOnlyFileSystem);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return reasonText(Reason::InUse);
    case ERROR_TOO_MANY_OPEN_FILES:
        return reasonText(Reason::TooManyOpen);
    case ERROR_FILENAME_EXCED_RANGE:
        return reasonText(Reason::NameTooLong);
    case ERROR_INVALID_NAME:
        return reasonText(Reason::InvalidName);
    default:
        return qt_error_string(int(error));
    }
}

std::wstring wide(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

// The Windows form of the same steps: the new file beside the old one, flushed, then put in its place by
// ReplaceFileW, which gives it the old file's attributes and security, or by a rename when there was none.
// A file with the read-only attribute is refused, as the rename would otherwise replace it.
struct AtomicFile::Impl {
    std::wstring file;
    std::wstring tempPath;
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool exists = false;
    bool keep = false;   // an existing target is never replaced
    bool synced = false; // sync() done and nothing written since

    bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }

    ~Impl()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        if (!tempPath.empty())
            DeleteFileW(tempPath.c_str());
    }

    bool open(const QFileInfo& info)
    {
        const DWORD dirAttributes = GetFileAttributesW(wide(info.absolutePath()).c_str());
        if (dirAttributes == INVALID_FILE_ATTRIBUTES)
            return false;
        if (!(dirAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            SetLastError(ERROR_DIRECTORY);
            return false;
        }
        file = wide(info.absoluteFilePath());
        const DWORD attributes = GetFileAttributesW(file.c_str());
        exists = attributes != INVALID_FILE_ATTRIBUTES;
        if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
            return false;
        if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
        if (exists && keep) {
            SetLastError(ERROR_FILE_EXISTS);
            return false;
        }
        if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (exists) {
            // The name as it is on disk: a name given in another case keeps the file's own.
            WIN32_FIND_DATAW found{};
            const HANDLE search = FindFirstFileW(file.c_str(), &found);
            if (search != INVALID_HANDLE_VALUE) {
                FindClose(search);
                file =
                    wide(info.absolutePath() + QLatin1Char('/') + QString::fromWCharArray(found.cFileName));
            }
        }
        // A name no other writer picks: the process and a counter, with a retry when it is taken all the
        // same.
        static std::atomic<unsigned> counter{0};
        const QString folder = info.absolutePath() + QStringLiteral("/.") + info.fileName();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring candidate = wide(
                QStringLiteral("%1.%2-%3").arg(folder).arg(GetCurrentProcessId()).arg(counter.fetch_add(1)));
            handle = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle != INVALID_HANDLE_VALUE) {
                tempPath = candidate;
                return true;
            }
            if (GetLastError() != ERROR_FILE_EXISTS)
                return false;
        }
        return false;
    }

    bool write(QByteArrayView bytes)
    {
        const char* p = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            const DWORD piece = DWORD(qMin<qsizetype>(left, 1 << 30));
            DWORD written = 0;
            if (!WriteFile(handle, p, piece, &written, nullptr))
                return false;
            if (written == 0) {
                SetLastError(ERROR_DISK_FULL);
                return false;
            }
            p += written;
            left -= written;
        }
        synced = false;
        return true;
    }

    bool sync()
    {
        // The flush before the replace is what makes it safe against a crash.
        if (!FlushFileBuffers(handle))
            return false;
        synced = true;
        return true;
    }

    bool commit()
    {
        if (!synced && !sync())
            return false;
        const HANDLE closing = handle;
        handle = INVALID_HANDLE_VALUE;
        if (!CloseHandle(closing))
            return false;
        if (keep) {
            // Without MOVEFILE_REPLACE_EXISTING the move fails where a file of that name is.
            if (!MoveFileExW(tempPath.c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH)) {
                if (GetLastError() == ERROR_ALREADY_EXISTS)
                    SetLastError(ERROR_FILE_EXISTS); // a file, not a folder, of that name
                return false;
            }
            tempPath.clear();
            return true;
        }
        bool placed = exists && ReplaceFileW(file.c_str(), tempPath.c_str(), nullptr,
                                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
        // A file that went away since open(), or came, is replaced as rename() would.
        if (!placed && (!exists || GetLastError() == ERROR_FILE_NOT_FOUND))
            placed = MoveFileExW(tempPath.c_str(), file.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        if (!placed)
            return false;
        tempPath.clear();
        return true;
    }
};

namespace {

// What the system said of the failed call, in the operator's language; the last error cleared before each
// step.
void clearSystemError()
{
    SetLastError(ERROR_SUCCESS);
}

QString systemFailure()
{
    const DWORD error = GetLastError();
    return reasonOf(error ? error : ERROR_GEN_FAILURE);
}

} // namespace

#endif

AtomicFile::AtomicFile(QString path, Existing existing) : m_path(std::move(path)), m_existing(existing) {}

AtomicFile::~AtomicFile() = default;

bool AtomicFile::open()
{
    m_impl = std::make_unique<Impl>();
    m_impl->keep = m_existing == Existing::Keep;
    clearSystemError();
    return kept(m_impl->open(QFileInfo(m_path)));
}

bool AtomicFile::write(QByteArrayView bytes)
{
    if (!m_impl || !m_impl->isOpen())
        return false;
    clearSystemError();
    return kept(m_impl->write(bytes));
}

bool AtomicFile::sync()
{
    if (!m_impl || !m_impl->isOpen())
        return false;
    clearSystemError();
    return kept(m_impl->sync());
}

bool AtomicFile::commit()
{
    if (!m_impl || !m_impl->isOpen())
        return false;
    clearSystemError();
    const bool ok = kept(m_impl->commit());
    m_impl.reset();
    return ok;
}

bool AtomicFile::kept(bool ok)
{
    if (!ok) {
        m_error = systemFailure();
        m_impl.reset();
    }
    return ok;
}

bool replaceFile(const QString& path, const QByteArray& bytes, QString* reason)
{
    AtomicFile file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    if (reason)
        *reason = file.errorString();
    return false;
}

} // namespace platform
