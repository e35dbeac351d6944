#include "journal/FileCrc.h"

#include <cerrno>
#include <memory>
#include <zlib.h>

#include "base/FileDescriptor.h"
#include "base/FileSystem.h"
#include "base/Io.h"

namespace dresk {

namespace {
constexpr std::size_t kBlock = 1024 * 1024;
}

FileCrc fileCrc32(const std::string& path, const std::atomic<bool>* cancel) {
    FileCrc result;
    // Not blocking, so that a FIFO in the list cannot hang the check waiting for a writer.
    const FileDescriptor fd(openFile(path, OpenFlags::Read | OpenFlags::NonBlocking));
    if (!fd.valid()) {
        result.error = errno;
        return result;
    }
    adviseSequentialRead(fd.get());

    // Not zeroed: clearing a mebibyte costs more than reading a small file, and a send checks
    // every file this way.
    const auto block = std::make_unique_for_overwrite<unsigned char[]>(kBlock);
    uLong crc = ::crc32(0L, Z_NULL, 0);
    for (;;) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            result.cancelled = true;
            return result;
        }
        const ssize_t got = readRetry(fd.get(), block.get(), kBlock);
        if (got < 0) {
            result.error = errno;
            return result;
        }
        if (got == 0)
            break;
        crc = ::crc32(crc, block.get(), static_cast<uInt>(got));
        result.size += static_cast<std::uint64_t>(got);
    }
    result.crc = static_cast<std::uint32_t>(crc);
    return result;
}

} // namespace dresk
