#include "base/UnicodeCase.h"

#include <windows.h>

namespace dresk {

namespace {

constexpr char32_t kLastCharacter = 0x10FFFF;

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
    return mapped(c, LCMAP_UPPERCASE);
}

char32_t simpleLowerCase(char32_t c) {
    return mapped(c, LCMAP_LOWERCASE);
}

} // namespace dresk
