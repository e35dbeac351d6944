#include "base/WholeFile.h"

#include "base/FileSystem.h"
#include "base/WholeFileNames.h"

#include "base/FileDescriptor.h"
#include "base/Io.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dresk {

namespace {

using Fd = FileDescriptor;

bool writeAllAt(int fd, std::string_view data, off_t offset) {
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

// Errors that say the directory does not let this process add or replace names in it.
bool isRefusal(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

using wholefile::kNameAttempts;
using wholefile::temporaryName;
using wholefile::writerOf;

// Takes the lock that a temporary file carries while its writer lives; it goes with the
// writer's descriptor, so a killed writer's file is left unlocked.
bool lockFor(int fd, int how) {
    int rc;
    while ((rc = ::flock(fd, how)) != 0 && errno == EINTR) {
    }
    return rc == 0;
}

// Removes name when it is a temporary file whose writer is gone: no process has the pid
// in its name and nobody holds its lock. Either alone could mislead: a pid is reused, and
// a named temporary file exists for a moment before its writer locks it.
void removeIfStale(int dirFd, const std::string& name, long writer) {
    if (processExists(writer))
        return;
    Fd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd || !lockFor(fd.get(), LOCK_EX | LOCK_NB))
        return;
    struct stat held {};
    struct stat named {};
    if (::fstat(fd.get(), &held) == 0 && S_ISREG(held.st_mode) &&
        ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        ::unlinkat(dirFd, name.c_str(), 0);
}

void removeStaleTemporaries(int dirFd, std::string_view base) {
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listFd), ::closedir);
    if (!dir) {
        ::close(listFd);
        return;
    }
    std::vector<std::pair<std::string, long>> candidates;
    while (const dirent* entry = ::readdir(dir.get()))
        if (auto writer = writerOf(entry->d_name, base))
            candidates.emplace_back(entry->d_name, *writer);
    dir.reset();
    for (const auto& [name, writer] : candidates)
        removeIfStale(dirFd, name, writer);
}

// A temporary file beside the target that holds the whole new text under a name of its
// own, locked by this writer until it is dropped.
struct Staged {
    Fd fd;
    std::string name;
};

// The outcome of staging: the file, or the errno of what failed.
struct StageResult {
    std::optional<Staged> staged;
    int error = 0;
};

// A file that takes a mode is created private and opened up afterwards, so that nobody
// opens it in between under looser bits.
mode_t creationMode(std::optional<unsigned> mode) {
    return mode ? 0600 : 0666;
}

bool fill(int fd, std::string_view data, std::optional<unsigned> mode) {
    return (!mode || ::fchmod(fd, static_cast<mode_t>(*mode)) == 0) && writeAll(fd, data) == 0 &&
           ::fsync(fd) == 0;
}

StageResult stageUnnamed(int dirFd, std::string_view base, std::string_view data,
                         std::optional<unsigned> mode) {
    Fd fd(::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, creationMode(mode)));
    // Locked before it has a name, so that no name of it is ever without its lock.
    if (!fd || !lockFor(fd.get(), LOCK_EX) || !fill(fd.get(), data, mode))
        return {std::nullopt, errno};
    const std::string byProc = "/proc/self/fd/" + std::to_string(fd.get());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = temporaryName(base);
        // Linking by the descriptor itself takes a capability that most users lack; its
        // path in /proc does not.
        if (::linkat(fd.get(), "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST &&
             ::linkat(AT_FDCWD, byProc.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0))
            return {Staged{std::move(fd), std::move(name)}, 0};
        if (errno != EEXIST)
            return {std::nullopt, errno};
    }
    return {std::nullopt, EEXIST};
}

StageResult stageNamed(int dirFd, std::string_view base, std::string_view data,
                       std::optional<unsigned> mode) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = temporaryName(base);
        Fd fd(::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       creationMode(mode)));
        if (!fd && errno == EEXIST)
            continue;
        if (!fd)
            return {std::nullopt, errno};
        if (lockFor(fd.get(), LOCK_EX) && fill(fd.get(), data, mode))
            return {Staged{std::move(fd), std::move(name)}, 0};
        const int error = errno;
        ::unlinkat(dirFd, name.c_str(), 0);
        return {std::nullopt, error};
    }
    return {std::nullopt, EEXIST};
}

} // namespace

WholeFileRead readWholeFile(const std::string& path) {
    WholeFileRead file;
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        file.error = errno;
        if (errno == ENOENT)
            file.status = WholeFileRead::Status::Missing;
        return file;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        file.error = errno;
        return file;
    }
    // What came before a failed read is not the whole file.
    if (const int error = readAll(fd.get(), file.text); error != 0) {
        file.error = error;
        file.text.clear();
        return file;
    }
    file.status = WholeFileRead::Status::Read;
    file.mode = static_cast<unsigned>(st.st_mode & 07777);
    return file;
}

Replacement replaceWholeFile(const std::string& target, std::string_view data,
                             std::optional<unsigned> mode, Staging staging) {
    const auto slash = target.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    Fd dirFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd)
        return Replacement::Failed;

    StageResult result;
    if (staging == Staging::Unnamed) {
        result = stageUnnamed(dirFd.get(), base, data, mode);
        // A refusal holds for a named file just as well; other errors may only mean that
        // the file system has no O_TMPFILE or that there is no /proc to link it through.
        if (!result.staged && isRefusal(result.error))
            return Replacement::DirectoryRefuses;
    }
    if (!result.staged)
        result = stageNamed(dirFd.get(), base, data, mode);
    if (!result.staged)
        return isRefusal(result.error) ? Replacement::DirectoryRefuses : Replacement::Failed;

    const std::string& name = result.staged->name;
    if (::renameat(dirFd.get(), name.c_str(), dirFd.get(), base.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(dirFd.get(), name.c_str(), 0);
        return isRefusal(error) ? Replacement::DirectoryRefuses : Replacement::Failed;
    }
    // Until the directory is synced, a crash may bring back the old file or lose both.
    // Some file systems cannot sync a directory at all (EINVAL): nothing more to do there.
    if (::fsync(dirFd.get()) != 0 && errno != EINVAL)
        return Replacement::Failed;
    removeStaleTemporaries(dirFd.get(), base);
    return Replacement::Done;
}

bool rewriteWholeFile(const std::string& target, std::string_view data, std::string_view previous) {
    Fd fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The new text goes over the old before the file is cut to its length, not after
    // emptying it: a write that fails part of the way (a full disk) then leaves room for
    // the old text to go back.
    auto put = [&](std::string_view text) {
        return writeAllAt(fd.get(), text, 0) &&
               ::ftruncate(fd.get(), static_cast<off_t>(text.size())) == 0 &&
               ::fsync(fd.get()) == 0;
    };
    if (put(data))
        return true;
    put(previous);
    return false;
}

} // namespace dresk
