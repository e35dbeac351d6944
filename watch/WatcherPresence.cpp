#include "watch/WatcherPresence.h"

#include "base/Io.h"
#include "base/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>

namespace dresk {

namespace {

// Open-file-description locks: they belong to the open file, not to the process, and can be
// asked about without being taken, so that a look from the window never stands in the way of
// a watcher that is starting.
flock wholeFile(short type) {
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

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
    const FileDescriptor fd(
        ::open(watcherLockPath(profileDirectory).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno != ENOENT)
            presence.error = errno;
        return presence;
    }
    flock lock = wholeFile(F_WRLCK);
    if (::fcntl(fd.get(), F_OFD_GETLK, &lock) != 0) {
        presence.error = errno;
        return presence;
    }
    presence.running = lock.l_type != F_UNLCK;
    if (presence.running)
        presence.pid = pidIn(fd.get());
    return presence;
}

WatcherLock::WatcherLock(const std::string& profileDirectory)
    : fd_(::open(watcherLockPath(profileDirectory).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (!fd_.valid()) {
        error_ = errno;
        return;
    }
    flock lock = wholeFile(F_WRLCK);
    if (::fcntl(fd_.get(), F_OFD_SETLK, &lock) != 0) {
        if (errno == EAGAIN || errno == EACCES) {
            other_.running = true;
            other_.pid = pidIn(fd_.get());
        } else {
            error_ = errno;
        }
        fd_.reset();
        return;
    }
    held_ = true;
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_.get(), 0) == 0)
        writeAll(fd_.get(), pid);
}

} // namespace dresk
