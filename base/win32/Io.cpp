#include "base/Io.h"

#include <cerrno>
#include <climits>
#include <io.h>
#include <windows.h>

#include "base/win32/Wide.h"

namespace dresk {

namespace {

// The C library's read and write take at most an unsigned int at a time.
unsigned int chunk(std::size_t count) {
    return static_cast<unsigned int>(count < INT_MAX ? count : INT_MAX);
}

} // namespace

ssize_t readRetry(int fd, void* buffer, std::size_t count) noexcept {
    return ::_read(fd, buffer, chunk(count));
}

// A read at an offset through the file's handle. Unlike pread(2) it moves the file position,
// which no caller relies on.
ssize_t preadRetry(int fd, void* buffer, std::size_t count, off_t offset) noexcept {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    OVERLAPPED place{};
    const auto position = static_cast<unsigned long long>(offset);
    place.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    place.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD got = 0;
    if (!::ReadFile(handle, buffer, chunk(count), &got, &place)) {
        if (::GetLastError() == ERROR_HANDLE_EOF)
            return 0;
        errno = win32::errnoFromLastError();
        return -1;
    }
    return static_cast<ssize_t>(got);
}

ssize_t writeRetry(int fd, const void* data, std::size_t count) noexcept {
    return ::_write(fd, data, chunk(count));
}

} // namespace dresk
