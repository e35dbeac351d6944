#include "catalogue/LetterCase.h"

#include "hatch/CodePages.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <string_view>

namespace dresk {

namespace {

constexpr char32_t kCapitalIWithDot = 0x130;
constexpr char32_t kSmallDotlessI = 0x131;
constexpr char32_t kReplacement = 0xFFFD;

// The C library's case mappings of Unicode, whatever locale the program runs in: its own
// may be "C", which knows only ASCII.
locale_t unicodeCase() {
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
            if (locale_t made = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr)))
                return made;
        return static_cast<locale_t>(nullptr);
    }();
    return locale;
}

bool isCherokee(char32_t c) {
    return (c >= 0x13A0 && c <= 0x13FF) || (c >= 0xAB70 && c <= 0xABBF);
}

// The one character that the UTF-8 bytes text hold; nothing for more or fewer.
std::optional<char32_t> soleCharacter(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (text.size() != length)
        return std::nullopt;
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return c;
}

std::string utf8Of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace

char32_t foldLetterCase(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    // Unicode folds these two only for Turkish, where I and i are other letters than theirs.
    if (c == kCapitalIWithDot || c == kSmallDotlessI)
        return c;
    const locale_t locale = unicodeCase();
    if (locale == nullptr)
        return c;
    const auto upper = ::towupper_l(static_cast<wint_t>(c), locale);
    // Cherokee had capitals only until its small letters came, so its letters fold to them.
    if (isCherokee(c))
        return static_cast<char32_t>(upper);
    return static_cast<char32_t>(::towlower_l(upper, locale));
}

std::optional<EchoSearch::Folding> byteFolding(const std::string& codePage) {
    EchoSearch::Folding fold = EchoSearch::asciiFolding();
    bool singleBytes = false;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const std::optional<std::string> utf8 =
            convertCodePage(std::string(1, static_cast<char>(byte)), codePage, "UTF-8");
        const std::optional<char32_t> c = utf8 ? soleCharacter(*utf8) : std::nullopt;
        if (!c || *c == kReplacement)
            continue;
        singleBytes = true;
        const std::optional<std::string> folded =
            convertCodePage(utf8Of(foldLetterCase(*c)), "UTF-8", codePage);
        if (folded && folded->size() == 1)
            fold[static_cast<std::size_t>(byte)] = static_cast<unsigned char>((*folded)[0]);
    }
    if (!singleBytes)
        return std::nullopt;
    return fold;
}

} // namespace dresk
