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

// Characters of the first plane whose kind GetStringTypeW does not tell: numbers that are no
// decimal digits (fractions, Roman numerals, circled numbers, the numbers of Indic scripts),
// which it takes for signs or letters, and the spacing vowel signs of Indic and South-East
// Asian scripts, which it takes for signs. Found by comparing its answers with ICU's for every
// character of the plane.
constexpr Block kFirstPlane[] = {
    {0x00BC, 0x00BE, CharacterKind::Number}, {0x06DE, 0x06DE, CharacterKind::Other},
    {0x0903, 0x0903, CharacterKind::Letter}, {0x0982, 0x0983, CharacterKind::Letter},
    {0x09D7, 0x09D7, CharacterKind::Letter}, {0x09F4, 0x09F9, CharacterKind::Number},
    {0x0A03, 0x0A03, CharacterKind::Letter}, {0x0A83, 0x0A83, CharacterKind::Letter},
    {0x0B02, 0x0B03, CharacterKind::Letter}, {0x0B57, 0x0B57, CharacterKind::Letter},
    {0x0B72, 0x0B77, CharacterKind::Number}, {0x0BD7, 0x0BD7, CharacterKind::Letter},
    {0x0BF0, 0x0BF2, CharacterKind::Number}, {0x0C01, 0x0C03, CharacterKind::Letter},
    {0x0C78, 0x0C7E, CharacterKind::Number}, {0x0C82, 0x0C83, CharacterKind::Letter},
    {0x0CD5, 0x0CD6, CharacterKind::Letter}, {0x0CF3, 0x0CF3, CharacterKind::Letter},
    {0x0D02, 0x0D03, CharacterKind::Letter}, {0x0D57, 0x0D57, CharacterKind::Letter},
    {0x0D58, 0x0D5E, CharacterKind::Number}, {0x0D70, 0x0D78, CharacterKind::Number},
    {0x0D82, 0x0D83, CharacterKind::Letter}, {0x0F2A, 0x0F33, CharacterKind::Number},
    {0x0F3E, 0x0F3F, CharacterKind::Letter}, {0x0F7F, 0x0F7F, CharacterKind::Letter},
    {0x1038, 0x1038, CharacterKind::Letter}, {0x103B, 0x103C, CharacterKind::Letter},
    {0x1063, 0x1064, CharacterKind::Letter}, {0x1069, 0x106D, CharacterKind::Letter},
    {0x1087, 0x108C, CharacterKind::Letter}, {0x108F, 0x108F, CharacterKind::Letter},
    {0x109A, 0x109B, CharacterKind::Letter}, {0x1369, 0x137C, CharacterKind::Number},
    {0x16EE, 0x16F0, CharacterKind::Number}, {0x1715, 0x1715, CharacterKind::Letter},
    {0x1734, 0x1734, CharacterKind::Letter}, {0x17C7, 0x17C8, CharacterKind::Letter},
    {0x17F0, 0x17F9, CharacterKind::Number}, {0x1930, 0x1931, CharacterKind::Letter},
    {0x1933, 0x1938, CharacterKind::Letter}, {0x19DA, 0x19DA, CharacterKind::Number},
    {0x1A55, 0x1A55, CharacterKind::Letter}, {0x1A57, 0x1A57, CharacterKind::Letter},
    {0x1B04, 0x1B04, CharacterKind::Letter}, {0x1B44, 0x1B44, CharacterKind::Letter},
    {0x1B82, 0x1B82, CharacterKind::Letter}, {0x1BA1, 0x1BA1, CharacterKind::Letter},
    {0x1BAA, 0x1BAA, CharacterKind::Letter}, {0x1BF2, 0x1BF3, CharacterKind::Letter},
    {0x1C24, 0x1C25, CharacterKind::Letter}, {0x1C34, 0x1C35, CharacterKind::Letter},
    {0x1CE1, 0x1CE1, CharacterKind::Letter}, {0x1CF7, 0x1CF7, CharacterKind::Letter},
    {0x2070, 0x2070, CharacterKind::Number}, {0x2074, 0x2079, CharacterKind::Number},
    {0x2080, 0x2089, CharacterKind::Number}, {0x2150, 0x2182, CharacterKind::Number},
    {0x2185, 0x2189, CharacterKind::Number}, {0x2460, 0x249B, CharacterKind::Number},
    {0x24EA, 0x24FF, CharacterKind::Number}, {0x2776, 0x2793, CharacterKind::Number},
    {0x2CFD, 0x2CFD, CharacterKind::Number}, {0x3007, 0x3007, CharacterKind::Number},
    {0x3021, 0x3029, CharacterKind::Number}, {0x3038, 0x303A, CharacterKind::Number},
    {0x3192, 0x3195, CharacterKind::Number}, {0x3220, 0x3229, CharacterKind::Number},
    {0x3248, 0x324F, CharacterKind::Number}, {0x3251, 0x325F, CharacterKind::Number},
    {0x3280, 0x3289, CharacterKind::Number}, {0x32B1, 0x32BF, CharacterKind::Number},
    {0xA6E6, 0xA6EF, CharacterKind::Number}, {0xA830, 0xA835, CharacterKind::Number},
    {0xA880, 0xA881, CharacterKind::Letter}, {0xA8B4, 0xA8B4, CharacterKind::Letter},
    {0xA952, 0xA953, CharacterKind::Letter}, {0xA983, 0xA983, CharacterKind::Letter},
    {0xA9BE, 0xA9C0, CharacterKind::Letter}, {0xAA33, 0xAA34, CharacterKind::Letter},
    {0xAA4D, 0xAA4D, CharacterKind::Letter}, {0xAA7B, 0xAA7B, CharacterKind::Letter},
    {0xAA7D, 0xAA7D, CharacterKind::Letter}, {0xABEC, 0xABEC, CharacterKind::Letter},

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
    for (const Block& block : kFirstPlane)
        if (c >= block.first && c <= block.last)
            return block.kind;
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
