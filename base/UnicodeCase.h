#pragma once

namespace dresk {

// The simple case mappings of Unicode, one character to one, as the system's tables have them
// whatever locale the program runs in (no Turkish dotless i, no "SS" for "ß"). A character
// without a mapping, and a value beyond U+10FFFF, stays itself. text/LetterCase.h builds the
// program's one case folding on these.
char32_t simpleUpperCase(char32_t character);
char32_t simpleLowerCase(char32_t character);

} // namespace dresk
