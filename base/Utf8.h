#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dresk {

// UTF-8 as the standard has it: no overlong forms, no surrogates, nothing beyond U+10FFFF.

// Length of the valid sequence that starts at text[i] (1 to 4), or 0 when the byte there
// starts none (i must be inside the text).
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

// The code point of the valid sequence of the given length at text[i].
char32_t utf8CodePoint(std::string_view text, std::size_t i, std::size_t length);

bool isValidUtf8(std::string_view text);

// Appends the UTF-8 form of a code point (which must be no surrogate and at most U+10FFFF).
void appendUtf8(std::string& out, char32_t c);

} // namespace dresk
