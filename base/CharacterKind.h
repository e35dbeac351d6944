#pragma once

namespace dresk {

// What a character is, by the system's tables of Unicode, for telling words from drawings.
enum class CharacterKind {
    Letter, // a letter of any script, or a mark that combines with one
    Number, // a digit or another number (superscripts, fractions, Roman numerals)
    Blank,  // white space, a control or a format character (such as a zero width space)
    Other,  // signs, symbols, private use, unassigned, and values beyond U+10FFFF
};
CharacterKind characterKind(char32_t character);

} // namespace dresk
