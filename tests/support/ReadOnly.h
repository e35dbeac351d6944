#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dresk::test {

// Makes a file or directory read-only for everyone, root included (tests run as root,
// where permission bits stop nothing): the immutable attribute where the file system and
// our rights allow it, else the permission bits. Undone when it goes out of scope.
class ReadOnly {
public:
    explicit ReadOnly(std::string path) : path_(std::move(path)) {
        if (setFlag(true))
            immutable_ = true;
        else
            ::chmod(path_.c_str(), 0555);
    }
    ~ReadOnly() {
        if (immutable_)
            setFlag(false);
        else
            ::chmod(path_.c_str(), 0755);
    }
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

    // False when neither way stops this process from writing (root on a file system
    // without the immutable attribute): a test must then be skipped, not passed.
    bool effective() const { return immutable_ || ::geteuid() != 0; }

private:
    bool setFlag(bool on) {
        int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    std::string path_;
    bool immutable_ = false;
};

} // namespace dresk::test
