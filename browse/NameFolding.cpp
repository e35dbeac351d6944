#include "browse/NameFolding.h"

#include "base/Ascii.h"

#include <cwchar>
#include <cwctype>

namespace dresk {

namespace {

constexpr char32_t lastCharacter = 0x10FFFF;

// Keys hold the folded characters in the form UTF-8 gives them, stretched to the values of
// undecodable bytes: its bytes compare in the order of the characters, and a character's
// bytes are never a prefix of another's.
void appendCharacter(std::string& key, char32_t c) {
    if (c < 0x80) {
        key += static_cast<char>(c);
        return;
    }
    char bytes[4];
    std::size_t count = 0;
    unsigned lead = 0;
    if (c < 0x800) {
        count = 2;
        lead = 0xC0;
    } else if (c < 0x10000) {
        count = 3;
        lead = 0xE0;
    } else {
        count = 4;
        lead = 0xF0;
    }
    for (std::size_t i = count - 1; i > 0; --i) {
        bytes[i] = static_cast<char>(0x80 | (c & 0x3F));
        c >>= 6;
    }
    bytes[0] = static_cast<char>(lead | c);
    key.append(bytes, count);
}

} // namespace

NameFolding::NameFolding() {
    for (int byte = 1; byte < 0x80; ++byte) {
        const char c = static_cast<char>(byte);
        std::mbstate_t state{};
        wchar_t wide = 0;
        if (std::mbrtowc(&wide, &c, 1, &state) != 1 || wide != byte) {
            asciiIsPlain_ = false;
            break;
        }
    }
}

template <typename Sink> void NameFolding::decodeFrom(std::string_view name, Sink&& sink) const {
    std::mbstate_t state{};
    std::size_t at = 0;
    while (at < name.size()) {
        const std::size_t left = name.size() - at;
        wchar_t wide = 0;
        const std::size_t used = std::mbrtowc(&wide, name.data() + at, left, &state);
        // 0 is a NUL byte; (size_t)-1 an invalid sequence and (size_t)-2 one cut short by
        // the end of the name. The first byte stands for itself and decoding starts afresh
        // at the next one.
        if (used == 0 || used > left) {
            sink(rawByte(static_cast<unsigned char>(name[at])));
            state = std::mbstate_t{};
            ++at;
            continue;
        }
        const auto c = static_cast<char32_t>(wide);
        sink(c > lastCharacter ? lastCharacter : c);
        at += used;
    }
}

void NameFolding::appendKey(std::string_view name, std::string& key) const {
    // Most names are plain ASCII; they, and the ASCII start of the others, fold in place.
    std::size_t plain = 0;
    if (asciiIsPlain_)
        while (plain < name.size() &&
               static_cast<unsigned char>(name[plain]) - 1u < 0x7Fu) // 0x01..0x7F
            ++plain;
    const std::size_t start = key.size();
    key.resize(start + plain);
    char* out = key.data() + start;
    for (std::size_t i = 0; i < plain; ++i)
        out[i] = asciiLower(name[i]);
    if (plain < name.size())
        decodeFrom(name.substr(plain), [&key](char32_t c) { appendCharacter(key, fold(c)); });
}

std::u32string NameFolding::decode(std::string_view name) const {
    std::u32string characters;
    decodeFrom(name, [&characters](char32_t c) { characters += c; });
    return characters;
}

char32_t NameFolding::fold(char32_t c) {
    if (c < 0x80)
        return static_cast<char32_t>(asciiLower(static_cast<char>(c)));
    if (c > lastCharacter)
        return c; // an undecodable byte has no case
    const auto lower = static_cast<char32_t>(std::towlower(static_cast<std::wint_t>(c)));
    return lower > lastCharacter ? lastCharacter : lower;
}

std::u32string NameFolding::keyCharacters(std::string_view key) {
    std::u32string characters;
    for (std::size_t at = 0; at < key.size();) {
        const auto lead = static_cast<unsigned char>(key[at]);
        std::size_t count = 1;
        char32_t c = lead;
        if (lead >= 0xF0) {
            count = 4;
            c = lead & 0x07;
        } else if (lead >= 0xE0) {
            count = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xC0) {
            count = 2;
            c = lead & 0x1F;
        }
        for (std::size_t i = 1; i < count && at + i < key.size(); ++i)
            c = c << 6 | (static_cast<unsigned char>(key[at + i]) & 0x3F);
        characters += c;
        at += count;
    }
    return characters;
}

} // namespace dresk
