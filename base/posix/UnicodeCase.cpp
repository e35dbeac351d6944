#include "base/UnicodeCase.h"

#include <clocale>
#include <cwctype>
#include <initializer_list>
#include <locale.h>

namespace dresk {

namespace {

constexpr char32_t kLastCharacter = 0x10FFFF;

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

} // namespace

char32_t simpleUpperCase(char32_t c) {
    const locale_t locale = unicodeCase();
    if (locale == nullptr || c > kLastCharacter)
        return c;
    return static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), locale));
}

char32_t simpleLowerCase(char32_t c) {
    const locale_t locale = unicodeCase();
    if (locale == nullptr || c > kLastCharacter)
        return c;
    return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), locale));
}

} // namespace dresk
