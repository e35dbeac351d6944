/*
 * Works on a copy, byte by byte, so the length and every non-ASCII byte stay the same.
 */
#include "base/Ascii.h"

namespace dresk {

std::string asciiLowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

std::string asciiUppered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = asciiUpper(c);
    return out;
}

} // namespace dresk
