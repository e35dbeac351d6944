#pragma once

#include "base/FileSystem.h"
#include "base/Io.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <sys/types.h>

namespace dresk {

// Where an archive's bytes come from: an open file read with pread, or memory. Readers of
// archives take bytes at offsets, so a fuzzer can hand them memory and the program a file.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::int64_t size() const = 0;
    // Up to count bytes from offset; 0 at the end, -1 with errno on an error.
    virtual ssize_t readAt(std::int64_t offset, char* out, std::size_t count) = 0;
};

class FileByteSource : public ByteSource {
public:
    explicit FileByteSource(int fd) : fd_(fd) {
        if (const auto status = fileStatusOf(fd_)) {
            size_ = static_cast<std::int64_t>(status->size);
        }
    }
    std::int64_t size() const override { return size_; }
    ssize_t readAt(std::int64_t offset, char* out, std::size_t count) override {
        return preadRetry(fd_, out, count, static_cast<off_t>(offset));
    }

private:
    int fd_;
    std::int64_t size_ = 0;
};

class MemoryByteSource : public ByteSource {
public:
    explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    ssize_t readAt(std::int64_t offset, char* out, std::size_t count) override {
        if (offset < 0 || offset >= size()) {
            return 0;
        }
        const std::string_view part = bytes_.substr(static_cast<std::size_t>(offset), count);
        std::memcpy(out, part.data(), part.size());
        return static_cast<ssize_t>(part.size());
    }

private:
    std::string_view bytes_;
};

} // namespace dresk
