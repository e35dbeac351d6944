#pragma once

#include "catalogue/EchoSearch.h"

#include <optional>
#include <string>

namespace dresk {

// Letter case as echo names are compared without regard to it: Unicode's simple case
// folding, i.e. the lower case of a character's upper case (final sigma folds to sigma, the
// micro sign to mu), except the dotted capital I and the dotless small i of Turkish, which
// fold to themselves, and Cherokee, whose letters fold to capitals. A character without case
// stays itself. The window's type-ahead folds
// with the toolkit's case folding; this is the same rule without the toolkit.
char32_t foldLetterCase(char32_t character);

// How the bytes of an echo name compare without regard to case when codePage (an iconv name,
// the "ANSI" code page of echo names) has one byte a character: each byte as its character
// folds, where the folded character is a single byte of the same code page, else as itself;
// A-Z as a-z. Nothing for a code page whose bytes above 0x7F are no characters on their own,
// such as UTF-8: there names are compared as decoded characters.
std::optional<EchoSearch::Folding> byteFolding(const std::string& codePage);

} // namespace dresk
