#include "watch/WatcherPresence.h"

#include "base/FileSystem.h"
#include "base/Io.h"
#include "base/Paths.h"

#include <cerrno>
#include <cstdlib>

namespace dresk {

namespace {

long pidIn(int fd) {
    char text[32] = {};
    const ssize_t got = preadRetry(fd, text, sizeof text - 1, 0);
    if (got <= 0)
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return end != text && pid > 0 ? pid : 0;
}

} // namespace

std::string watcherLockPath(const std::string& profileDirectory) {
    return joinPath(profileDirectory, "dresk-watch.lock");
}

WatcherPresence watcherPresence(const std::string& profileDirectory) {
    WatcherPresence presence;
    const FileDescriptor fd(openFile(watcherLockPath(profileDirectory), OpenFlags::Read));
    if (!fd.valid()) {
        if (errno != ENOENT)
            presence.error = errno;
        return presence;
    }
    // The locks belong to the open file, not to the process, and can be asked about without
    // being taken, so that a look from the window never stands in the way of a watcher that
    // is starting.
    const int locked = isFileLocked(fd.get(), LockKind::Exclusive);
    if (locked < 0) {
        presence.error = errno;
        return presence;
    }
    presence.running = locked == 1;
    if (presence.running)
        presence.pid = pidIn(fd.get());
    return presence;
}

WatcherLock::WatcherLock(const std::string& profileDirectory)
    : fd_(openFile(watcherLockPath(profileDirectory), OpenFlags::ReadWrite | OpenFlags::Create)) {
    if (!fd_.valid()) {
        error_ = errno;
        return;
    }
    if (const int error = lockFile(fd_.get(), LockKind::Exclusive, false); error != 0) {
        if (error == EWOULDBLOCK) {
            other_.running = true;
            other_.pid = pidIn(fd_.get());
        } else {
            error_ = error;
        }
        fd_.reset();
        return;
    }
    held_ = true;
    const std::string pid = std::to_string(currentProcessId()) + "\n";
    if (resizeFile(fd_.get(), 0) == 0)
        writeAll(fd_.get(), pid);
}

} // namespace dresk
