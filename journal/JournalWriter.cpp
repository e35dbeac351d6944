#include "journal/JournalWriter.h"

#include "base/Io.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace dresk {

int JournalWriter::open(const std::string& path) noexcept {
    close();
    try {
        path_ = path;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    return openPath();
}

void JournalWriter::close() noexcept {
    fd_.reset();
    brokenLine_ = false;
}

int JournalWriter::openPath() noexcept {
    FileDescriptor fd(
        ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return errno;
    fd_ = std::move(fd);
    device_ = st.st_dev;
    inode_ = st.st_ino;
    brokenLine_ = false;
    return 0;
}

int JournalWriter::followPath() noexcept {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
        return 0;
    // On failure the old descriptor stays, so that the next line tries again.
    return openPath();
}

int JournalWriter::append(const JournalEntry& entry) noexcept {
    if (!fd_.valid())
        return EBADF;
    if (const int error = followPath())
        return error;
    std::string line;
    try {
        if (entry.when.empty()) {
            JournalEntry stamped = entry;
            stamped.when = journalTime(std::time(nullptr));
            line = formatLine(stamped);
        } else if (isJournalTime(entry.when)) {
            line = formatLine(entry);
        } else {
            return EINVAL;
        }
        if (line.size() > kJournalMaxLine)
            return EMSGSIZE;
        if (brokenLine_)
            line.insert(line.begin(), '\n');
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }

    const ssize_t written = writeRetry(fd_.get(), line.data(), line.size());
    if (written < 0)
        return errno;
    if (static_cast<std::size_t>(written) < line.size()) {
        // Writing the rest in a second write() could put it after another instance's line;
        // a full disk is the usual cause, so it is reported as such.
        brokenLine_ = written > 0;
        return ENOSPC;
    }
    brokenLine_ = false;
    return 0;
}

int JournalWriter::sync() noexcept {
    if (!fd_.valid())
        return EBADF;
    return ::fsync(fd_.get()) == 0 ? 0 : errno;
}

} // namespace dresk
