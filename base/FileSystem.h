#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dresk {

// The file system as the program uses it, the same on every system. Paths are UTF-8 on
// Windows and the file system's bytes elsewhere; descriptors are the C library's (on Windows
// its descriptors over system handles), so base/Io.h reads and writes them on both. Every file
// is opened in binary mode and is not inherited by the programs we start. Calls that fail give
// -1 or nothing and leave errno set, as the C library does.

// How a file is opened: one of the three access modes, with any of the rest.
enum class OpenFlags : unsigned {
    Read = 0,
    Write = 1u << 0,
    ReadWrite = 1u << 1,
    Create = 1u << 2,
    Exclusive = 1u << 3, // with Create: fail when the name exists
    Truncate = 1u << 4,
    Append = 1u << 5,
    // A FIFO or a device never blocks the open or later reads, and a terminal does not become
    // ours (where the system has such things).
    NonBlocking = 1u << 6,
    NoFollow = 1u << 7, // a symbolic link as the last component fails the open
    Directory = 1u << 8, // the path must name a directory (opened to be synced or locked)
};
constexpr OpenFlags operator|(OpenFlags a, OpenFlags b) {
    return static_cast<OpenFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has(OpenFlags flags, OpenFlags flag) {
    return (static_cast<unsigned>(flags) & static_cast<unsigned>(flag)) != 0;
}

// A descriptor for path, or -1. permissions are the new file's bits with Create (the umask
// applies; on Windows only the owner's write bit means anything).
int openFile(const std::string& path, OpenFlags flags, unsigned permissions = 0644);

enum class FileKind { Regular, Directory, SymbolicLink, Other };

// What tells one file from another while both exist: equal for two names of one file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
    FileKind kind = FileKind::Other;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0; // since the epoch, UTC
    std::int64_t modifiedNanoseconds = 0;
    unsigned permissions = 0; // the permission bits (07777); on Windows 0444 or 0644
    FileIdentity identity;
};

// The status of the file path names (of the link itself with followLinks false); nothing with
// errno set when it cannot be told.
std::optional<FileStatus> fileStatus(const std::string& path, bool followLinks = true);
std::optional<FileStatus> fileStatusOf(int fd);

// 0, or the errno of what failed.
int removeFile(const std::string& path);
// Renames from to to, replacing a file of that name as one step.
int renameFile(const std::string& from, const std::string& to);
// Flushes what was written to fd to the disk: everything, or with dataOnly what a reader needs
// to read it back (its bytes and length).
int syncFile(int fd, bool dataOnly = false);
// Cuts or extends the file to size bytes.
int resizeFile(int fd, std::uint64_t size);
// Tells the system the file will be read once from start to end.
void adviseSequentialRead(int fd);
// Whether this process may write to path (an existing file).
bool isWritable(const std::string& path);
// Whether path is a regular file this process may run.
bool isExecutableFile(const std::string& path);
// When path is a symbolic link, the whole path of what it leads to; otherwise nothing.
std::optional<std::string> linkTarget(const std::string& path);
// The full path of the running program, empty when it cannot be told.
std::string runningProgramPath();

// Advisory locks on a whole open file. They belong to the open file, not to the process: a
// second descriptor of the same file in the same process is refused while one holds it. A
// lock goes when its descriptor is closed, or its process ends however it ends. A shared lock
// needs a descriptor open for reading, an exclusive one a descriptor open for writing. Locks
// keep out only other locks: a reader that takes none reads the file, on Windows too.
enum class LockKind { Shared, Exclusive };
// 0 once held; EWOULDBLOCK when another holds it and wait is false; else an errno.
int lockFile(int fd, LockKind kind, bool wait);
int unlockFile(int fd);
// Whether another open file holds a lock on fd's file that would keep kind out (without taking
// one): 1 when it does, 0 when not, -1 with errno when it cannot be told.
int isFileLocked(int fd, LockKind kind);

// One entry of a directory, as a DirectoryReader gives it.
struct DirectoryEntry {
    std::string_view name; // valid until the next call to next()
    // Whether it is a directory, following a symbolic link to what it leads to (a dangling
    // link is no directory).
    bool isDirectory = false;
};

// The names in one directory, in the order the system gives them, without "." and "..".
class DirectoryReader {
public:
    // Check error() (an errno, 0 when open) before reading.
    explicit DirectoryReader(const std::string& path);
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    int error() const { return error_; }
    // The next entry, or nothing at the end or when reading failed (error() then tells).
    std::optional<DirectoryEntry> next();

private:
    struct State;
    std::unique_ptr<State> state_;
    int error_ = 0;
};

// The process's id, as a number that names it to other processes while it runs.
long currentProcessId();
// Whether a process with that id runs now (any user's); true when it cannot be told.
bool processExists(long pid);

} // namespace dresk
