#include "base/CharacterKind.h"

#include <windows.h>

namespace dresk {

namespace {

// GetStringTypeW types UTF-16 units, so characters beyond the first plane are placed by
// their blocks: a few blocks of numbers, symbols and formats, and letters elsewhere (the
// historic scripts, the ideographs of the second and third planes). This is coarser than the
// tables of ICU, which POSIX systems use; the odd historic numeral counts as a letter here.
struct Block {
    char32_t first;
    char32_t last;
    CharacterKind kind;
};
constexpr Block kBlocks[] = {
    {0x10100, 0x1013F, CharacterKind::Number}, // Aegean numbers
    {0x1D000, 0x1D24F, CharacterKind::Other},  // musical symbols
    {0x1D2E0, 0x1D37F, CharacterKind::Number}, // Mayan numerals, counting rods
    {0x1D400, 0x1D7CB, CharacterKind::Letter}, // mathematical letters
    {0x1D7CE, 0x1D7FF, CharacterKind::Number}, // mathematical digits
    {0x1EC70, 0x1ECBF, CharacterKind::Number}, // Indic Siyaq numbers
    {0x1F100, 0x1F10C, CharacterKind::Number}, // digits with a full stop or comma
    {0x1F000, 0x1FBEF, CharacterKind::Other},  // symbols, pictographs, legacy computing
    {0x1FBF0, 0x1FBF9, CharacterKind::Number}, // segmented digits
    {0xE0000, 0xE007F, CharacterKind::Blank},  // tags
    {0xE0100, 0xE01EF, CharacterKind::Letter}, // variation selectors, which combine
};

CharacterKind beyondFirstPlane(char32_t c) {
    for (const Block& block : kBlocks)
        if (c >= block.first && c <= block.last)
            return block.kind;
    if (c >= 0xF0000 || (c >= 0x40000 && c < 0xE0000))
        return CharacterKind::Other; // private use, or nothing assigned
    return CharacterKind::Letter;
}

} // namespace

CharacterKind characterKind(char32_t c) {
    if (c > 0x10FFFF)
        return CharacterKind::Other;
    if (c > 0xFFFF)
        return beyondFirstPlane(c);
    const auto unit = static_cast<wchar_t>(c);
    WORD type1 = 0;
    WORD type3 = 0;
    if (!::GetStringTypeW(CT_CTYPE1, &unit, 1, &type1) ||
        !::GetStringTypeW(CT_CTYPE3, &unit, 1, &type3))
        return CharacterKind::Other;
    if (type1 & (C1_SPACE | C1_CNTRL | C1_BLANK))
        return CharacterKind::Blank;
    if (type1 & C1_DIGIT)
        return CharacterKind::Number;
    if ((type1 & C1_ALPHA) || (type3 & (C3_NONSPACING | C3_VOWELMARK)))
        return CharacterKind::Letter;
    return CharacterKind::Other;
}

} // namespace dresk
