#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dresk {

// UTF-8 as the standard has it: no overlong forms, no surrogates, nothing beyond U+10FFFF. This
// is the one reader and writer of UTF-8 in the program; everything that reads text as
// characters goes through it, so that a byte of no character is treated alike everywhere.

// Length of the valid sequence that starts at text[i] (1 to 4), or 0 when the byte there
// starts none (i must be inside the text).
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

// The code point of the valid sequence of the given length at text[i].
char32_t utf8CodePoint(std::string_view text, std::size_t i, std::size_t length);

bool isValidUtf8(std::string_view text);

// What a byte that starts no valid sequence stands for where it is kept: a value no character
// has, so that it only ever equals itself and comes after every character, in the order of
// the byte values.
constexpr char32_t undecodableByte(unsigned char byte) {
    return 0x110000 + byte;
}

// The character at text[at] (inside the text). A byte that starts no valid sequence is read
// alone: length 1, valid false, codePoint undecodableByte(byte).
struct Utf8Character {
    char32_t codePoint;
    std::size_t length;
    bool valid;
};
Utf8Character readUtf8(std::string_view text, std::size_t at);

// What a byte that starts no valid sequence becomes where text is read whole.
enum class InvalidUtf8 {
    Replace,  // U+FFFD, as it is shown
    KeepByte, // undecodableByte(byte), as it is compared
};
std::u32string decodeUtf8(std::string_view text, InvalidUtf8 invalid);

// The text with each byte that starts no valid sequence replaced by U+FFFD, for whoever needs
// valid UTF-8 (a JSON string, a text to show) from bytes that only claim to be.
std::string repairUtf8(std::string_view text);

// Appends the UTF-8 form of a code point (no surrogate). A value beyond U+10FFFF (below
// U+200000, such as undecodableByte's) is written in the same four-byte form: no valid UTF-8,
// but its bytes keep the order of the values, which is what a sort key needs.
void appendUtf8(std::string& out, char32_t c);
std::string encodeUtf8(std::u32string_view text);

// The values appendUtf8 wrote, read back without validating (each lead byte says how many
// bytes follow), so that the stretched form of undecodable bytes reads back too.
std::u32string decodeUtf8Form(std::string_view bytes);

} // namespace dresk
