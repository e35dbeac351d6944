/*
 * Moves whole texts through descriptors by repeating single reads and writes until nothing is
 * left. Errors travel as errno values up to readFile, which turns them into an empty optional.
 */
#include "base/Io.h"

#include "base/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include "base/FileSystem.h"

namespace dresk {

int writeAll(int fd, std::string_view data) noexcept {
    while (!data.empty()) {
        const ssize_t written = writeRetry(fd, data.data(), data.size());
        if (written < 0)
            return errno;
        // Without this return the loop would never end, since data would not shrink.
        if (written == 0)
            return ENOSPC;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int readAll(int fd, std::string& out, std::size_t limit) {
    char buffer[64 * 1024];
    while (out.size() < limit) {
        // The loop condition keeps this subtraction above zero. With a limit of 100000 and 65536
        // bytes held, the next read asks for 34464.
        const std::size_t want = std::min(sizeof buffer, limit - out.size());
        const ssize_t got = readRetry(fd, buffer, want);
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return 0;
}

std::optional<std::string> readFile(const std::string& path, std::size_t limit) {
    const FileDescriptor fd(openFile(path, OpenFlags::Read));
    if (!fd)
        return std::nullopt;
    std::string text;
    // A failed read discards what came before it, but stopping at limit counts as success.
    if (readAll(fd.get(), text, limit) != 0)
        return std::nullopt;
    return text;
}

} // namespace dresk
