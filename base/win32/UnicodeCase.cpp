#include "base/UnicodeCase.h"

#include <windows.h>

namespace dresk {

namespace {

constexpr char32_t kLastCharacter = 0x10FFFF;

// Windows' case tables keep only the mappings that lead back to where they started; Unicode's
// simple mappings also have one-way ones, for characters that are another form of a letter
// (final sigma, the micro sign, long s, title-case digraphs, the Kelvin sign). The program's
// case folding needs them as POSIX systems have them: "ς" must fold as "σ" does.
struct OneWay {
    char32_t character;
    char32_t upper;
    char32_t lower;
};
constexpr OneWay kOneWay[] = {
    {0x00B5, 0x039C, 0x00B5}, {0x0130, 0x0130, 0x0069}, {0x0131, 0x0049, 0x0131},
    {0x017F, 0x0053, 0x017F}, {0x01C5, 0x01C4, 0x01C6}, {0x01C8, 0x01C7, 0x01C9},
    {0x01CB, 0x01CA, 0x01CC}, {0x01F2, 0x01F1, 0x01F3}, {0x0345, 0x0399, 0x0345},
    {0x03C2, 0x03A3, 0x03C2}, {0x03D0, 0x0392, 0x03D0}, {0x03D1, 0x0398, 0x03D1},
    {0x03D5, 0x03A6, 0x03D5}, {0x03D6, 0x03A0, 0x03D6}, {0x03F0, 0x039A, 0x03F0},
    {0x03F1, 0x03A1, 0x03F1}, {0x03F4, 0x03F4, 0x03B8}, {0x03F5, 0x0395, 0x03F5},
    {0x1C80, 0x0412, 0x1C80}, {0x1C81, 0x0414, 0x1C81}, {0x1C82, 0x041E, 0x1C82},
    {0x1C83, 0x0421, 0x1C83}, {0x1C84, 0x0422, 0x1C84}, {0x1C85, 0x0422, 0x1C85},
    {0x1C86, 0x042A, 0x1C86}, {0x1C87, 0x0462, 0x1C87}, {0x1C88, 0xA64A, 0x1C88},
    {0x1E9B, 0x1E60, 0x1E9B}, {0x1E9E, 0x1E9E, 0x00DF}, {0x1FBE, 0x0399, 0x1FBE},
    {0x2126, 0x2126, 0x03C9}, {0x212A, 0x212A, 0x006B}, {0x212B, 0x212B, 0x00E5},
};

const OneWay* oneWay(char32_t c) {
    for (const OneWay& mapping : kOneWay)
        if (mapping.character == c)
            return &mapping;
    return nullptr;
}

// LCMapStringEx with the invariant locale maps case by Windows' own tables, the same for
// every language; a character whose mapping is not one character stays itself.
char32_t mapped(char32_t c, DWORD flags) {
    if (c > kLastCharacter || (c >= 0xD800 && c <= 0xDFFF))
        return c;
    wchar_t in[2];
    int length = 1;
    if (c < 0x10000) {
        in[0] = static_cast<wchar_t>(c);
    } else {
        const char32_t v = c - 0x10000;
        in[0] = static_cast<wchar_t>(0xD800 + (v >> 10));
        in[1] = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
        length = 2;
    }
    wchar_t out[4];
    const int written =
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, flags, in, length, out, 4, nullptr, nullptr, 0);
    if (written == 1 && (out[0] < 0xD800 || out[0] > 0xDFFF))
        return out[0];
    if (written == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 &&
        out[1] <= 0xDFFF)
        return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) +
               (static_cast<char32_t>(out[1]) - 0xDC00);
    return c;
}

} // namespace

char32_t simpleUpperCase(char32_t c) {
    if (const OneWay* mapping = oneWay(c))
        return mapping->upper;
    return mapped(c, LCMAP_UPPERCASE);
}

char32_t simpleLowerCase(char32_t c) {
    if (const OneWay* mapping = oneWay(c))
        return mapping->lower;
    return mapped(c, LCMAP_LOWERCASE);
}

} // namespace dresk
