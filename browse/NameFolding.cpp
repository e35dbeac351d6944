#include "browse/NameFolding.h"

#include "base/Ascii.h"
#include "base/Platform.h"
#include "text/LetterCase.h"
#include "text/Utf8.h"

#include <cwchar>

namespace dresk {

namespace {

constexpr char32_t lastCharacter = 0x10FFFF;

} // namespace

NameFolding::NameFolding() {
    if (platform::kWindows)
        return; // names are UTF-8 there, whatever the locale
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
    if (platform::kWindows) {
        // The program holds Windows' names as UTF-8, not in the C library's code set.
        for (std::size_t at = 0; at < name.size();) {
            const Utf8Character c = readUtf8(name, at);
            sink(c.codePoint);
            at += c.length;
        }
        return;
    }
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
            sink(undecodableByte(static_cast<unsigned char>(name[at])));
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
        decodeFrom(name.substr(plain), [&key](char32_t c) { appendUtf8(key, foldLetterCase(c)); });
}

std::u32string NameFolding::decode(std::string_view name) const {
    std::u32string characters;
    decodeFrom(name, [&characters](char32_t c) { characters += c; });
    return characters;
}

} // namespace dresk
