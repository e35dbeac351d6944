/*
 * Repeats read, pread and write while a signal interrupts them before any byte moves. Short counts
 * are returned as they are, so callers must loop for the rest; other errors give -1 with errno
 * set.
 */
#include "base/Io.h"

#include <cerrno>
#include <unistd.h>

namespace dresk {

ssize_t readRetry(int fd, void* buffer, std::size_t count) noexcept {
    ssize_t got;
    do
        got = ::read(fd, buffer, count);
    while (got < 0 && errno == EINTR);
    return got;
}

ssize_t preadRetry(int fd, void* buffer, std::size_t count, off_t offset) noexcept {
    ssize_t got;
    do
        got = ::pread(fd, buffer, count, offset);
    while (got < 0 && errno == EINTR);
    return got;
}

ssize_t writeRetry(int fd, const void* data, std::size_t count) noexcept {
    ssize_t written;
    do
        written = ::write(fd, data, count);
    while (written < 0 && errno == EINTR);
    return written;
}

} // namespace dresk
