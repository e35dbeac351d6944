#pragma once

#include <cstdint>
#include <string>

namespace dresk::test {

// The usual CRC-32 (reflected, 0xEDB88320), as zlib computes it, written out bit by bit: what
// the journal's checksums are checked against, independent of the code under test.
inline std::uint32_t referenceCrc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace dresk::test
