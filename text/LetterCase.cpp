#include "text/LetterCase.h"

#include "base/Ascii.h"
#include "base/UnicodeCase.h"
#include "text/CodePages.h"
#include "text/Utf8.h"

#include <string_view>

namespace dresk {

namespace {

// The one character that the UTF-8 bytes text hold; nothing for more or fewer, or for bytes
// that are no valid UTF-8.
std::optional<char32_t> soleCharacter(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    const std::size_t length = utf8SequenceLength(text, 0);
    if (length == 0 || length != text.size())
        return std::nullopt;
    return utf8CodePoint(text, 0, length);
}

std::string utf8Of(char32_t c) {
    std::string out;
    appendUtf8(out, c);
    return out;
}

constexpr char32_t kCapitalIWithDot = 0x130;
constexpr char32_t kSmallDotlessI = 0x131;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCharacter = 0x10FFFF;

constexpr ByteFolding kAscii = [] {
    ByteFolding table{};
    for (std::size_t c = 0; c < table.size(); ++c)
        table[c] = static_cast<unsigned char>(asciiLower(static_cast<char>(c)));
    return table;
}();

bool isCherokee(char32_t c) {
    return (c >= 0x13A0 && c <= 0x13FF) || (c >= 0xAB70 && c <= 0xABBF);
}

} // namespace

char32_t foldLetterCase(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    // Unicode folds these two only for Turkish, where I and i are other letters than theirs.
    if (c == kCapitalIWithDot || c == kSmallDotlessI || c > kLastCharacter)
        return c;
    const char32_t upper = simpleUpperCase(c);
    // Cherokee had capitals only until its small letters came, so its letters fold to them.
    if (isCherokee(c))
        return upper;
    return simpleLowerCase(upper);
}

char32_t upperLetterCase(char32_t c) {
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    return simpleUpperCase(c);
}

const ByteFolding& asciiByteFolding() {
    return kAscii;
}

std::optional<ByteFolding> byteFolding(const std::string& codePage) {
    ByteFolding fold = kAscii;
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
