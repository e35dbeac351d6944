/*
 * Keeps a path from being written for as long as an object lives. The constructor tries the
 * immutable flag first and falls back to mode bits; strong_ records which of the two the
 * destructor has to undo.
 */
#include "support/ReadOnly.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dresk::test {

namespace {

bool setImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // The flags are read first and only one bit is changed, so the file's other flags survive.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

ReadOnly::ReadOnly(std::string path) : path_(std::move(path)) {
    strong_ = setImmutable(path_, true);
    if (!strong_)
        ::chmod(path_.c_str(), 0555);
}

ReadOnly::~ReadOnly() {
    if (strong_)
        setImmutable(path_, false);
    else
        ::chmod(path_.c_str(), 0755);
}

// The immutable flag stops root too, while mode bits do not, so the fallback counts only for other
// users.
bool ReadOnly::effective() const {
    return strong_ || ::geteuid() != 0;
}

} // namespace dresk::test
