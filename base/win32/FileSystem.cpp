/*
 * Carries out the program's file, lock, directory and process calls with the Windows API while
 * keeping POSIX habits: descriptors, errno values, permission bits and advisory locks. Files are
 * opened by CreateFileW with full sharing and then wrapped in a C library descriptor, from which
 * later calls fetch the handle back. Some functions return the error number itself, others set
 * errno and return -1 or nothing, so a caller must know which kind it calls. Paths are widened on
 * the way in and narrowed on the way out.
 */
#include "base/FileSystem.h"

#include "base/Paths.h"

#include "base/win32/Wide.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <utility>
#include <windows.h>

namespace dresk {

namespace {

using win32::widen;

// A handle closed however the scope is left.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid())
            ::CloseHandle(handle_);
    }
    // A copy would close the same handle twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, OpenProcess as null; both count as no
    // handle.
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

private:
    HANDLE handle_;
};

// For functions that report through errno. It reads the thread's last error, so it has to come
// before any other Windows call that may change it.
int fail() {
    errno = win32::errnoFromLastError();
    return -1;
}

// Other programs may read, write, rename and delete a file we hold open, as on POSIX systems:
// a file being sent can be replaced or removed by its owner meanwhile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Backup semantics are what lets CreateFileW open a directory at all; fileStatus and openFile need
// that.
HANDLE openHandle(const std::string& path, DWORD access, DWORD disposition, DWORD flags) {
    return ::CreateFileW(widen(path).c_str(), access, kShareAll, nullptr, disposition,
                         flags | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::int64_t unixTime(const FILETIME& time, std::int64_t* nanoseconds) {
    // 100 ns ticks since 1601-01-01.
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    constexpr std::uint64_t kTicksFrom1601To1970 = 116444736000000000ULL;
    // 15000000 ticks after 1970 give 1 second and 500000000 nanoseconds.
    const std::int64_t since1970 = static_cast<std::int64_t>(ticks - kTicksFrom1601To1970);
    *nanoseconds = (since1970 % 10000000) * 100;
    return since1970 / 10000000;
}

std::optional<FileStatus> statusOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        if (::GetFileType(handle) != FILE_TYPE_DISK) {
            FileStatus status; // a pipe or a console: neither a file nor a directory
            return status;
        }
        fail();
        return std::nullopt;
    }
    FileStatus status;
    // Tested before the directory attribute, because a link to a directory carries both. A handle
    // opened by following the link is the target's and does not show the link here.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        status.kind = FileKind::SymbolicLink;
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        status.kind = FileKind::Directory;
    else
        status.kind = FileKind::Regular;
    status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    status.modifiedSeconds = unixTime(info.ftLastWriteTime, &status.modifiedNanoseconds);
    // The read-only attribute is all that is turned into permission bits, so the result is 0444 or
    // 0644.
    status.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0644;
    // Volume and file index together tell whether two paths or descriptors mean the same file,
    // whatever its name.
    status.identity = {info.dwVolumeSerialNumber,
                       (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                           info.nFileIndexLow};
    return status;
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Windows' byte-range locks are mandatory: a lock over the file's bytes would stop readers
// that take no lock. The advisory lock is therefore one byte far beyond any real file's end,
// which only lock calls ever look at.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

// Locking and unlocking both take their range from here, since UnlockFileEx must name exactly the
// range that was locked.
OVERLAPPED lockPlace() {
    OVERLAPPED place{};
    place.Offset = 0;
    place.OffsetHigh = kLockOffsetHigh;
    return place;
}

} // namespace

// Works in three steps: the flags become CreateFileW's arguments, the handle is opened and its
// kind checked, and a descriptor takes it over. Until that last step the Handle closes it on each
// early return.
int openFile(const std::string& path, OpenFlags flags, unsigned permissions) {
    DWORD access = GENERIC_READ;
    // Binary mode keeps the C library from translating line ends, and no-inherit keeps the
    // descriptor from child processes.
    int crtFlags = _O_BINARY | _O_NOINHERIT | _O_RDONLY;
    if (has(flags, OpenFlags::Write)) {
        access = GENERIC_WRITE;
        crtFlags = _O_BINARY | _O_NOINHERIT | _O_WRONLY;
    } else if (has(flags, OpenFlags::ReadWrite)) {
        access = GENERIC_READ | GENERIC_WRITE;
        crtFlags = _O_BINARY | _O_NOINHERIT | _O_RDWR;
    }
    if (has(flags, OpenFlags::Append))
        crtFlags |= _O_APPEND;
    DWORD disposition = OPEN_EXISTING;
    const bool create = has(flags, OpenFlags::Create);
    const bool truncate = has(flags, OpenFlags::Truncate);
    // Exclusive counts only together with Create, and then an existing file is an error. Create
    // with Truncate empties an existing file, Create alone opens it as it is, and Truncate alone
    // needs the file to be there.
    if (create && has(flags, OpenFlags::Exclusive))
        disposition = CREATE_NEW;
    else if (create)
        disposition = truncate ? CREATE_ALWAYS : OPEN_ALWAYS;
    else if (truncate)
        disposition = TRUNCATE_EXISTING;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    // Only the owner's write bit matters: 0444 creates a read-only file, 0600 an ordinary one.
    if (create && (permissions & 0200) == 0)
        attributes = FILE_ATTRIBUTE_READONLY;
    // Opens the link itself instead of what it points to.
    if (has(flags, OpenFlags::NoFollow))
        attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
    Handle handle(openHandle(path, access, disposition, attributes));
    if (!handle.valid())
        return fail();
    const bool isDirectory =
        (::GetFileAttributesW(widen(path).c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Directories open as readily as files here, so the kind is compared with what was asked for:
    // a directory opened without the Directory flag gives EISDIR, a file opened with it ENOTDIR.
    if (has(flags, OpenFlags::Directory) != isDirectory) {
        errno = isDirectory ? EISDIR : ENOTDIR;
        return -1;
    }
    // On success the descriptor owns the handle, and closing the descriptor closes both.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), crtFlags);
    if (fd < 0)
        return -1;
    // Without this the destructor would close the handle under the new descriptor.
    handle.release();
    return fd;
}

std::optional<FileStatus> fileStatus(const std::string& path, bool followLinks) {
    // Access 0 asks for attributes only, so a file whose contents may not be read can still be
    // looked at.
    Handle handle(openHandle(path, 0, OPEN_EXISTING,
                             followLinks ? 0 : static_cast<DWORD>(FILE_FLAG_OPEN_REPARSE_POINT)));
    if (!handle.valid()) {
        fail();
        return std::nullopt;
    }
    return statusOfHandle(handle.get());
}

std::optional<FileStatus> fileStatusOf(int fd) {
    // The handle still belongs to the descriptor, so it must not be put into a Handle, which would
    // close it.
    const HANDLE handle = handleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return std::nullopt;
    }
    return statusOfHandle(handle);
}

int removeFile(const std::string& path) {
    return ::DeleteFileW(widen(path).c_str()) ? 0 : win32::errnoFromLastError();
}

int renameFile(const std::string& from, const std::string& to) {
    // Replaces an existing target, as rename does on POSIX systems, and returns only once the move
    // is on the disk. Copying is not allowed for, so a file move to another volume fails.
    return ::MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : win32::errnoFromLastError();
}

int syncFile(int fd, bool) {
    // FlushFileBuffers needs a handle opened for writing. It flushes data and metadata alike, so
    // the second argument makes no difference.
    return ::FlushFileBuffers(handleOf(fd)) ? 0 : win32::errnoFromLastError();
}

int resizeFile(int fd, std::uint64_t size) {
    // _chsize_s returns the error number itself, and fills a grown file with zeros.
    return ::_chsize_s(fd, static_cast<long long>(size));
}

void adviseSequentialRead(int) {}

bool isWritable(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

bool isExecutableFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
    // Windows has no execute bit, so any existing path that is not a directory passes.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> linkTarget(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return std::nullopt;
    // Opened without the reparse flag, so the handle is that of the final target: the result is
    // its full path, not the text stored in the link. A link whose target is gone gives nothing.
    Handle handle(openHandle(path, 0, OPEN_EXISTING, 0));
    if (!handle.valid())
        return std::nullopt;
    std::wstring target(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle.get(), target.data(),
                                                         static_cast<DWORD>(target.size()), 0);
        if (length == 0)
            return std::nullopt;
        // When the buffer is too small, the length returned includes the terminating null; when it
        // fits, it does not. A path of 300 characters first gives 301, the buffer grows to that,
        // and the second call gives 300, which is less than 301.
        if (length < target.size()) {
            target.resize(length);
            break;
        }
        target.resize(length);
    }
    // The final path comes as \\?\C:\... ; the program uses C:\... .
    if (target.starts_with(L"\\\\?\\") && !target.starts_with(L"\\\\?\\UNC\\"))
        target.erase(0, 4);
    return win32::narrow(target);
}

std::string runningProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return win32::narrow(path);
        }
        // GetModuleFileNameW does not tell the size it needs, only fills the buffer when it is too
        // small, so the size doubles: 260, 520, 1040.
        path.resize(path.size() * 2);
    }
}

// Returns 0 when the lock is taken, EWOULDBLOCK when another lock stands in the way and wait is
// false, or another error number.
int lockFile(int fd, LockKind kind, bool wait) {
    OVERLAPPED place = lockPlace();
    DWORD flags = kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (!wait)
        flags |= LOCKFILE_FAIL_IMMEDIATELY;
    // openFile does not open handles for overlapped use, so with wait set this call blocks until
    // the lock is free.
    if (::LockFileEx(handleOf(fd), flags, 0, 1, 0, &place))
        return 0;
    const DWORD error = ::GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING
               ? EWOULDBLOCK
               : win32::errnoFromWindowsError(error);
}

int unlockFile(int fd) {
    OVERLAPPED place = lockPlace();
    return ::UnlockFileEx(handleOf(fd), 0, 1, 0, &place) ? 0 : win32::errnoFromLastError();
}

// Windows cannot ask about a lock without taking it: the lock is taken for a moment and given
// back. One who takes it at that very moment without waiting is refused once.
int isFileLocked(int fd, LockKind kind) {
    // A shared attempt is refused only by an exclusive lock, an exclusive one by a shared lock
    // too. It must not wait, or the question would hang for as long as the lock is held.
    const int error = lockFile(fd, kind, false);
    if (error == 0) {
        unlockFile(fd);
        return 0;
    }
    if (error == EWOULDBLOCK)
        return 1;
    errno = error;
    return -1;
}

struct DirectoryReader::State {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data{};
    bool pending = false; // data holds an entry not yet given
    std::string name;
};

DirectoryReader::DirectoryReader(const std::string& path) : state_(std::make_unique<State>()) {
    // An empty path means the current directory. The separator is added only where it lacks: "C:\"
    // becomes "C:\*", "C:\Temp" becomes "C:\Temp\*".
    std::wstring pattern = widen(path.empty() ? std::string(".") : path);
    if (!pattern.ends_with(L'\\') && !pattern.ends_with(L'/'))
        pattern += L'\\';
    pattern += L'*';
    state_->find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &state_->data,
                                      FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (state_->find == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // An empty drive root has no entries at all; any other directory has "." and "..".
        if (error != ERROR_FILE_NOT_FOUND)
            error_ = win32::errnoFromWindowsError(error);
        return;
    }
    // The search's opening call has already filled data with an entry; without this mark next
    // would overwrite it unseen.
    state_->pending = true;
}

DirectoryReader::~DirectoryReader() {
    if (state_->find != INVALID_HANDLE_VALUE)
        ::FindClose(state_->find);
}

std::optional<DirectoryEntry> DirectoryReader::next() {
    if (state_->find == INVALID_HANDLE_VALUE)
        return std::nullopt;
    for (;;) {
        if (!state_->pending) {
            if (!::FindNextFileW(state_->find, &state_->data)) {
                const DWORD error = ::GetLastError();
                // The end of the directory and a failure both return nothing; only error_ tells
                // them apart.
                if (error != ERROR_NO_MORE_FILES)
                    error_ = win32::errnoFromWindowsError(error);
                return std::nullopt;
            }
        }
        state_->pending = false;
        const std::wstring_view wide = state_->data.cFileName;
        if (wide == L"." || wide == L"..")
            continue;
        state_->name = win32::narrow(wide);
        return DirectoryEntry{state_->name,
                              (state_->data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
    }
}

long currentProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

bool processExists(long pid) {
    Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
    // ERROR_INVALID_PARAMETER means no process has this number. Another failure, such as access
    // denied, means there is one that may not be opened.
    if (!process.valid())
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    // An ended process can still be opened while someone holds a handle to it, so its exit code
    // decides. If the code cannot be read, the process counts as existing.
    return !::GetExitCodeProcess(process.get(), &code) || code == STILL_ACTIVE;
}

std::string currentDirectory() {
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    if (needed == 0)
        return {};
    std::wstring path(needed, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(needed, path.data());
    // The first call counts the terminating null and the second does not: "C:\Temp" gives 8, then
    // 7. A length of needed or more means the directory changed to a longer one in between, and
    // the buffer holds no usable path.
    if (length == 0 || length >= needed)
        return {};
    path.resize(length);
    return win32::narrow(path);
}

} // namespace dresk
