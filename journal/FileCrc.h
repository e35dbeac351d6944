#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace dresk {

// A file's CRC-32 (zlib's crc32) and size, as the journal records them.
struct FileCrc {
    std::uint64_t size = 0; // the bytes the CRC covers
    std::uint32_t crc = 0;
    int error = 0; // errno of an open or read that failed, else 0
    bool cancelled = false;

    bool ok() const { return error == 0 && !cancelled; }
};

// Reads the file at path (bytes as the file system spells them) in blocks of 1 MiB, so that
// a file of any size takes no more memory than one block. cancel, when given, is checked
// before every block. Safe on any thread.
FileCrc fileCrc32(const std::string& path, const std::atomic<bool>* cancel = nullptr);

} // namespace dresk
