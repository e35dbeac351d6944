#include "text/CodePageDetection.h"

#include "text/CodePages.h"
#include "text/Utf8.h"

#include <array>
#include <memory>
#include <uchardet.h>
#include <utility>

namespace dresk {

namespace {

// The detector's names of the pages uploads come in, and ours.
constexpr std::array<std::pair<std::string_view, const char*>, 3> kPages{{
    {"IBM866", "CP866"},
    {"WINDOWS-1251", "CP1251"},
    {"KOI8-R", "KOI8-R"},
}};

bool isCyrillicLetter(char32_t c) {
    return (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451;
}

// Whether text has at least two words of three or more Cyrillic letters, and more Cyrillic
// letters than other letters beyond ASCII.
bool readsAsCyrillic(const std::string& utf8) {
    std::size_t words = 0;
    std::size_t run = 0;
    std::size_t cyrillic = 0;
    std::size_t otherBeyondAscii = 0;
    for (const char32_t c : decodeUtf8(utf8, InvalidUtf8::Replace)) {
        if (isCyrillicLetter(c)) {
            ++cyrillic;
            if (++run == 3)
                ++words;
            continue;
        }
        run = 0;
        if (c >= 0xC0 && c <= 0x024F) // Latin letters with accents
            ++otherBeyondAscii;
    }
    return words >= 2 && cyrillic > otherBeyondAscii;
}

} // namespace

std::optional<std::string> detectCyrillicCodePage(std::string_view bytes) {
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(
        uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0)
        return std::nullopt;
    uchardet_data_end(detector.get());
    const std::string_view found = uchardet_get_charset(detector.get());
    for (const auto& [name, ours] : kPages) {
        if (found != name)
            continue;
        const std::optional<std::string> text = convertCodePage(bytes, ours, "UTF-8");
        if (text && readsAsCyrillic(*text))
            return std::string(ours);
    }
    return std::nullopt;
}

} // namespace dresk
