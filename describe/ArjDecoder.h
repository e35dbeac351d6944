#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace dresk {

// Expands the data of an ARJ entry packed with method 1, 2 or 3 (LZ77 with Huffman codes
// in blocks) or 4 (LZ77 with plain bit codes), for the first `limit` bytes of an entry of
// originalSize bytes. `nextByte` gives the packed bytes one by one, or -1 when there are no
// more; a stream that runs out, refers back before its start or holds impossible code
// tables gives nothing. No checksum is verified here.
std::optional<std::string> expandArj(int method, const std::function<int()>& nextByte,
                                     std::uint64_t originalSize, std::size_t limit);

} // namespace dresk
