/*
 * Wraps POSIX file, lock, directory and process calls behind neutral flags, FileStatus values and
 * plain error numbers. Removing, renaming, syncing, resizing and locking return 0 or an errno,
 * while failed lookups give an empty optional or string. Both status queries go through
 * statusFrom, and the three lock functions build their request with wholeFileLock. DirectoryReader
 * holds one DIR from construction to destruction and hands out its entries one by one.
 */
#include "base/FileSystem.h"

#include "base/Paths.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dresk {

namespace {

int systemFlags(OpenFlags flags) {
    int mode = O_RDONLY;
    if (has(flags, OpenFlags::Write))
        mode = O_WRONLY;
    else if (has(flags, OpenFlags::ReadWrite))
        mode = O_RDWR;
    int result = mode | O_CLOEXEC;
    if (has(flags, OpenFlags::Create))
        result |= O_CREAT;
    if (has(flags, OpenFlags::Exclusive))
        result |= O_EXCL;
    if (has(flags, OpenFlags::Truncate))
        result |= O_TRUNC;
    if (has(flags, OpenFlags::Append))
        result |= O_APPEND;
    // O_NOCTTY keeps a terminal opened this way from becoming the controlling terminal of the
    // process.
    if (has(flags, OpenFlags::NonBlocking))
        result |= O_NONBLOCK | O_NOCTTY;
    if (has(flags, OpenFlags::NoFollow))
        result |= O_NOFOLLOW;
    if (has(flags, OpenFlags::Directory))
        result |= O_DIRECTORY;
    return result;
}

FileStatus statusFrom(const struct stat& st) {
    // Pipes, sockets and devices match no branch and keep the default kind.
    FileStatus status;
    if (S_ISREG(st.st_mode))
        status.kind = FileKind::Regular;
    else if (S_ISDIR(st.st_mode))
        status.kind = FileKind::Directory;
    else if (S_ISLNK(st.st_mode))
        status.kind = FileKind::SymbolicLink;
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.modifiedSeconds = st.st_mtim.tv_sec;
    status.modifiedNanoseconds = st.st_mtim.tv_nsec;
    // Drops the file type bits but keeps set-id and sticky bits: 0100644 becomes 0644.
    status.permissions = st.st_mode & 07777;
    status.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return status;
}

struct flock wholeFileLock(short type) {
    // Zeroing matters beyond the fields set below: the F_OFD commands require l_pid to be 0.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // to the end, however far the file grows
    return lock;
}

} // namespace

// Returns the descriptor, which the caller must close, or -1 with errno set. The permissions count
// only when a file is created, and the umask still reduces them.
int openFile(const std::string& path, OpenFlags flags, unsigned permissions) {
    int fd;
    while ((fd = ::open(path.c_str(), systemFlags(flags), static_cast<mode_t>(permissions))) < 0 &&
           errno == EINTR) {
    }
    return fd;
}

std::optional<FileStatus> fileStatus(const std::string& path, bool followLinks) {
    struct stat st {};
    const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0)
        return std::nullopt;
    return statusFrom(st);
}

std::optional<FileStatus> fileStatusOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return statusFrom(st);
}

int removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int renameFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int syncFile(int fd, bool dataOnly) {
    // fdatasync skips metadata not needed to read the data back, such as the modification time; a
    // changed size is still written.
    const int rc = dataOnly ? ::fdatasync(fd) : ::fsync(fd);
    return rc == 0 ? 0 : errno;
}

int resizeFile(int fd, std::uint64_t size) {
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

void adviseSequentialRead(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

bool isWritable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    // The regular-file test is needed because X_OK on a directory means it may be searched.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Empty unless the last component of path is itself a symbolic link. realpath then follows the
// whole chain to an absolute path, so a dangling link gives nothing too.
std::optional<std::string> linkTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return std::nullopt;
    const std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr),
                                                          &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

std::string runningProgramPath() {
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path silently and adds no terminator, so a result that fills the buffer
    // counts as truncated: with 4096 bytes, 4095 is the longest accepted.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(length));
    return path;
}

// Open-file-description record locks over the whole file: they belong to the open file, as
// the interface promises, and can be asked about without being taken, so that a look from
// another process never stands in the way of one that is taking the lock.
int lockFile(int fd, LockKind kind, bool wait) {
    struct flock lock = wholeFileLock(kind == LockKind::Shared ? F_RDLCK : F_WRLCK);
    while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0) {
        // A signal during the wait only restarts it. Both errno values for a conflicting lock are
        // reported as EWOULDBLOCK, so callers test for one.
        if (errno != EINTR)
            return errno == EAGAIN || errno == EACCES ? EWOULDBLOCK : errno;
    }
    return 0;
}

int unlockFile(int fd) {
    struct flock lock = wholeFileLock(F_UNLCK);
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

// Returns 1 when a lock of this kind would be refused, 0 when it would be granted, -1 on error.
// Shared locks held elsewhere do not stop a shared request, and locks held through fd's own open
// file never count.
int isFileLocked(int fd, LockKind kind) {
    struct flock lock = wholeFileLock(kind == LockKind::Shared ? F_RDLCK : F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return -1;
    // The kernel overwrites the request with a conflicting lock, or sets only its type to F_UNLCK
    // when there is none.
    return lock.l_type != F_UNLCK ? 1 : 0;
}

struct DirectoryReader::State {
    DIR* dir = nullptr;
};

DirectoryReader::DirectoryReader(const std::string& path) : state_(std::make_unique<State>()) {
    state_->dir = ::opendir(path.c_str());
    if (state_->dir == nullptr)
        error_ = errno;
}

DirectoryReader::~DirectoryReader() {
    if (state_->dir != nullptr)
        ::closedir(state_->dir);
}

std::optional<DirectoryEntry> DirectoryReader::next() {
    if (state_->dir == nullptr)
        return std::nullopt;
    for (;;) {
        // readdir returns null both at the end and on failure; only errno, cleared beforehand,
        // tells them apart. At a normal end error_ becomes 0.
        errno = 0;
        const dirent* entry = ::readdir(state_->dir);
        if (entry == nullptr) {
            error_ = errno;
            return std::nullopt;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool directory = entry->d_type == DT_DIR;
        // Some file systems report no type, and a link's own type says nothing of its target. The
        // stat follows links, so a link to a directory counts as one and a dangling link does not.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st {};
            directory = ::fstatat(::dirfd(state_->dir), entry->d_name, &st, 0) == 0 &&
                        S_ISDIR(st.st_mode);
        }
        return DirectoryEntry{name, directory};
    }
}

long currentProcessId() { return static_cast<long>(::getpid()); }

bool processExists(long pid) {
    // Signal 0 delivers nothing and only checks the pid. EPERM still means the process exists,
    // under another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::string currentDirectory() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        // The path did not fit; try again with 8192 bytes, then 16384, and so on.
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

} // namespace dresk
