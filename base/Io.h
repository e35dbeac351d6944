#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace dresk {

// The standard descriptors, the same numbers on every system.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// read(2), pread(2) and write(2), each retried while a signal interrupts it before any byte
// moved: the result is what the call itself returns (bytes, 0 at the end, -1 with errno).
ssize_t readRetry(int fd, void* buffer, std::size_t count) noexcept;
ssize_t preadRetry(int fd, void* buffer, std::size_t count, off_t offset) noexcept;
ssize_t writeRetry(int fd, const void* data, std::size_t count) noexcept;

// Every byte of data written, short writes continued: 0, or the errno of the write that
// failed (ENOSPC for one that wrote nothing more).
int writeAll(int fd, std::string_view data) noexcept;

// What fd gives until its end, appended to out; at most limit bytes in all (out's own
// included), the rest left unread. 0, or the errno of a read that failed (out then holds
// what came before it).
int readAll(int fd, std::string& out, std::size_t limit = std::string::npos);

// The whole of a file opened read-only; nothing when it cannot be opened or read.
std::optional<std::string> readFile(const std::string& path, std::size_t limit = std::string::npos);

} // namespace dresk
