#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dresk {

// The length of a description taken from a file when the sysop sets none ([options] desclen=).
inline constexpr std::size_t kDefaultDescriptionLength = 160;
// ESC [ n C moves the cursor n columns on; a larger n than this is art filling a line, and
// would otherwise let a few bytes grow into megabytes of blanks.
inline constexpr std::size_t kCursorForwardLimit = 80;

// The text of a FILE_ID.DIZ, DESC.SDI or list entry in UTF-8, and the code page it was read in.
struct DecodedDescription {
    // Up to the first Ctrl-Z (DOS's end of text; what follows, such as an art file's SAUCE
    // record, is not text), without a byte-order mark; line breaks, colour codes and art as
    // the author wrote them. A byte the code page has no character for is U+FFFD.
    std::string text;
    // "UTF-8" when the bytes have a UTF-8 byte-order mark, or are valid UTF-8 with at least one
    // character beyond ASCII, whatever code page was asked for; "UTF-16LE" or "UTF-16BE" with
    // their marks; "CP437", the code page of DOS that these files come in, when UTF-8 was asked
    // for and the bytes are not UTF-8; else the code page asked for (an empty one is the
    // locale's code set).
    std::string codePage;
};

// Decodes the raw bytes of a description; codePage is an iconv name of an ASCII-based code page
// (`[codepages] diz=`), empty for the locale's code set, or "auto:" and such a name: then the
// Cyrillic code page of text that is neither ASCII nor UTF-8 is found from its bytes where it can
// be told (detectCyrillicCodePage), and the name given is used where it cannot.
DecodedDescription decodeDescriptionText(std::string_view bytes, const std::string& codePage);

// The decoded text as it reads on a screen, without its codes: lines end in '\n'; ESC [ n C is
// n blanks (at most kCursorForwardLimit); every other ANSI/VT sequence, PCBoard @Xnn and @MACRO@
// codes, Wildcat @nn@ codes, pipe codes |nn (00 to 23), Ctrl-A, WWIV Ctrl-C and Avatar codes, and
// colour codes that lost their ESC ("[0;36m") are removed where they are codes (an e-mail address
// or a version such as |1.0 stays); tabs reach the next multiple of eight columns, other control
// characters are removed. Art stays.
std::string plainDescriptionText(std::string_view decoded);

// The one short line a description field gets from a decoded description:
// - the codes go as in plainDescriptionText;
// - box drawing, blocks, the DOS graphic symbols and signs used as art (arrows, geometric
//   shapes, dingbats, Braille), private-use glyphs and U+FFFD become blanks; so do runs of three
//   or more of one sign ("-----", "....", but not the "..." that ends a word) and of two signs
//   in turn ("-=-=-", ".:.:."), and tokens of signs alone ("-=[", "//") but for a few with a
//   meaning ("--", "->", ":)");
// - a line keeps its place only when it holds real words (two or more letters, not one letter
//   over and over) and they outweigh what it holds of art: letters used as pixels ("OOOO"),
//   spaced-out banners ("R E L E A S E") and signs;
// - a drawing whose only text is a tag of one or two words (its artist's) has no line;
// - the lines kept are joined with single blanks; when that is longer than maxLength
//   characters (code points), it is cut at the last word boundary that leaves room for "...",
//   which then ends it. maxLength 0 means no limit.
// The result is valid UTF-8 without control characters, without a blank at either end and
// without two blanks in a row; empty when the text is all art.
std::string descriptionLine(std::string_view decoded,
                            std::size_t maxLength = kDefaultDescriptionLength);

// decodeDescriptionText and descriptionLine in one.
std::string cleanDescriptionText(std::string_view bytes, const std::string& codePage,
                                 std::size_t maxLength = kDefaultDescriptionLength);

} // namespace dresk
