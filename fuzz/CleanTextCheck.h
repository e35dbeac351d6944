#pragma once

#include "describe/DescriptionText.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace dresk::fuzz {

// Stops the fuzzer with a crash it reports when a promise of cleanDescriptionText breaks.
inline void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Checked independently of the cleaner's own decoder.
inline bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t length = c < 0x80           ? 1
                             : (c >> 5) == 0x6  ? 2
                             : (c >> 4) == 0xE  ? 3
                             : (c >> 3) == 0x1E ? 4
                                                : 0;
        if (length == 0 || i + length > s.size()) {
            return false;
        }
        unsigned value = length == 1 ? c : c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            value = (value << 6) | (next & 0x3F);
        }
        const unsigned minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < minimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// One line of valid UTF-8, no control characters (C0, DEL, C1), no blank at either end, and
// cleaning it again changes nothing.
inline void checkCleanText(const std::string& text) {
    require(isValidUtf8(text));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        require(c >= 0x20 && c != 0x7F);
        require(!(c == 0xC2 && i + 1 < text.size() &&
                  static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                  static_cast<unsigned char>(text[i + 1]) <= 0x9F));
    }
    require(text.empty() || (text.front() != ' ' && text.back() != ' '));
    require(cleanDescriptionText(text, "UTF-8") == text);
}

} // namespace dresk::fuzz
