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

// One line of valid UTF-8 of at most kDefaultDescriptionLength characters: no control
// characters (C0, DEL, C1), no blank at either end, no two blanks in a row, no box drawing or
// blocks (U+2500 to U+259F) and no U+FFFD left of the art; and cleaning it again gives no more
// than it (cleaning only takes away once the line is short enough).
inline void checkCleanText(const std::string& text) {
    require(isValidUtf8(text));
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        require(c >= 0x20 && c != 0x7F);
        require(!(c == 0xC2 && i + 1 < text.size() &&
                  static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                  static_cast<unsigned char>(text[i + 1]) <= 0x9F));
        require(!(c == ' ' && i + 1 < text.size() && text[i + 1] == ' '));
        // E2 94 80 .. E2 96 9F: U+2500 .. U+259F; EF BF BD: U+FFFD.
        if (c == 0xE2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            require(next < 0x94 || next > 0x96 ||
                    (next == 0x96 && i + 2 < text.size() &&
                     static_cast<unsigned char>(text[i + 2]) > 0x9F));
        }
        require(text.compare(i, 3, "\xEF\xBF\xBD") != 0);
        characters += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    require(characters <= kDefaultDescriptionLength);
    require(text.empty() || (text.front() != ' ' && text.back() != ' '));
    require(cleanDescriptionText(text, "UTF-8").size() <= text.size());
}

} // namespace dresk::fuzz
