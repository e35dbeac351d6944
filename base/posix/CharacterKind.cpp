/*
 * Sorts a code point by its Unicode properties from ICU; the first test that matches decides.
 */
#include "base/CharacterKind.h"

#include <unicode/uchar.h>

namespace dresk {

CharacterKind characterKind(char32_t c) {
    // Checked before the cast, as UChar32 is signed and a huge value could turn negative.
    if (c > 0x10FFFF)
        return CharacterKind::Other;
    const auto character = static_cast<UChar32>(c);
    const auto type = u_charType(character);
    if (u_isUWhiteSpace(character) || type == U_FORMAT_CHAR || type == U_CONTROL_CHAR)
        return CharacterKind::Blank;
    // Marks count as letters, so "e" followed by a combining accent stays all Letter.
    if (u_isalpha(character) || type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
        type == U_ENCLOSING_MARK)
        return CharacterKind::Letter;
    if (type == U_DECIMAL_DIGIT_NUMBER || type == U_OTHER_NUMBER || type == U_LETTER_NUMBER)
        return CharacterKind::Number;
    return CharacterKind::Other;
}

} // namespace dresk
