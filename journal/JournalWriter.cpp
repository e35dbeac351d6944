#include "journal/JournalWriter.h"

#include "base/Io.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <new>
#include <string_view>
#include <thread>
#include <utility>

namespace dresk {

namespace {

// The longest a line waits for another writer's lock.
constexpr std::chrono::milliseconds kLockWait{1000};

// Holds the journal's advisory lock while one line is written, so that another dresk's line
// being written at that moment is never taken for a piece left behind. Without the lock
// (another writer stopped while it held it, a file system without locks) the line is still
// written, after kLockWait at most.
class LineLock {
public:
    explicit LineLock(int fd) noexcept : fd_(fd) {
        const auto until = std::chrono::steady_clock::now() + kLockWait;
        for (;;) {
            const int error = lockFile(fd_, LockKind::Exclusive, false);
            if (error == 0) {
                held_ = true;
                return;
            }
            if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= until)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~LineLock() {
        if (held_)
            unlockFile(fd_);
    }
    LineLock(const LineLock&) = delete;
    LineLock& operator=(const LineLock&) = delete;

private:
    int fd_;
    bool held_ = false;
};

} // namespace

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
    constexpr OpenFlags flags = OpenFlags::Append | OpenFlags::Create;
    // Read too, to see how the journal ends; a journal we may only write is still written.
    bool readable = true;
    FileDescriptor fd(openFile(path_, OpenFlags::ReadWrite | flags, 0644));
    if (!fd.valid() && errno == EACCES) {
        readable = false;
        fd.reset(openFile(path_, OpenFlags::Write | flags, 0644));
    }
    const std::optional<FileStatus> status = fd.valid() ? fileStatusOf(fd.get()) : std::nullopt;
    if (!status)
        return errno;
    fd_ = std::move(fd);
    readable_ = readable;
    identity_ = status->identity;
    brokenLine_ = false;
    return 0;
}

bool JournalWriter::endsInPieceOfLine() noexcept {
    char last = '\n';
    const std::optional<FileStatus> status =
        readable_ ? fileStatusOf(fd_.get()) : std::optional<FileStatus>();
    if (!status || (status->size > 0 &&
                    preadRetry(fd_.get(), &last, 1, static_cast<off_t>(status->size - 1)) != 1))
        return brokenLine_; // all that can be told is what our own writes left
    return last != '\n';
}

int JournalWriter::followPath() noexcept {
    if (const auto status = fileStatus(path_); status && status->identity == identity_)
        return 0;
    // On failure the old descriptor stays, so that the next line tries again.
    return openPath();
}

int JournalWriter::append(const JournalEntry& entry) noexcept {
    if (!fd_.valid())
        return EBADF;
    if (const int error = followPath())
        return error;
    // A line feed, then the line: the line feed goes out only where the journal needs it.
    std::string text = "\n";
    try {
        if (entry.when.empty()) {
            JournalEntry stamped = entry;
            stamped.when = journalTime(std::time(nullptr));
            text += formatLine(stamped);
        } else if (isJournalTime(entry.when)) {
            text += formatLine(entry);
        } else {
            return EINVAL;
        }
        if (text.size() - 1 > kJournalMaxLine)
            return EMSGSIZE;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }

    const LineLock lock(fd_.get());
    // A piece of a line at the end, left by a writer killed half-way or by a full disk, is
    // ended in the same write(), so that it stays one damaged line and ours reads back.
    std::string_view line(text);
    if (!endsInPieceOfLine())
        line.remove_prefix(1);
    const ssize_t written = writeRetry(fd_.get(), line.data(), line.size());
    if (written < 0)
        return errno;
    if (static_cast<std::size_t>(written) < line.size()) {
        // Writing the rest in a second write() could put it after another instance's line;
        // a full disk is the usual cause, so it is reported as such.
        brokenLine_ = written > 0 && line[static_cast<std::size_t>(written) - 1] != '\n';
        return ENOSPC;
    }
    brokenLine_ = false;
    return 0;
}

int JournalWriter::sync() noexcept {
    if (!fd_.valid())
        return EBADF;
    return syncFile(fd_.get(), true);
}

} // namespace dresk
