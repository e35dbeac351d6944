#pragma once

#include <array>
#include <optional>
#include <string>

namespace dresk {

// Letter case as the program compares texts without regard to it: echo names, file names and
// the masks that pick them, all fold letters with this one rule.

// Unicode's simple case folding, i.e. the lower case of a character's upper case (final sigma
// folds to sigma, the micro sign to mu), except the dotted capital I and the dotless small i
// of Turkish, which fold to themselves, and Cherokee, whose letters fold to capitals. A
// character without case stays itself, and so does a value beyond U+10FFFF (an undecodable
// byte, see undecodableByte). This is the toolkit's case folding without the toolkit.
char32_t foldLetterCase(char32_t character);

// The upper case of a character, by the same tables (a value beyond U+10FFFF stays itself):
// for a range such as [A-Z] that a folded character is tested against.
char32_t upperLetterCase(char32_t character);

// How bytes compare without regard to case: fold[b] for byte b, the same for the two cases of
// a letter.
using ByteFolding = std::array<unsigned char, 256>;

// A-Z as a-z, every other byte as itself.
const ByteFolding& asciiByteFolding();

// How the bytes of a text compare without regard to case when codePage (a dresk.ini name) has one
// byte a character: each byte as its character folds (foldLetterCase), where the folded
// character is a single byte of the same code page, else as itself; A-Z as a-z. Nothing for a
// code page whose bytes above 0x7F are no characters on their own, such as UTF-8: there texts
// are compared as decoded characters.
std::optional<ByteFolding> byteFolding(const std::string& codePage);

} // namespace dresk
