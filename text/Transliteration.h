#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dresk {

// A text written into a code page that could not hold all of it.
struct AdaptedText {
    std::string bytes;    // the text in the target code page
    bool adapted = false; // a character was replaced by a stand-in or dropped
};

// Writes UTF-8 text that came from a file (a FILE_ID.DIZ, a FILES.BBS entry) into the code
// page `to` with the nearest characters the page has, so that such a text never stops a send:
// every character the page holds stays as it is; a run of characters it lacks gets its nearest
// characters (base/NearestCharacters.h: on POSIX systems Latin and then ASCII, with accents
// dropped, "ß" as "ss", dashes and quotes as ASCII, Cyrillic in Latin letters when the page has
// no Cyrillic; on Windows the page's best fit), and whatever still has no place in the page,
// such as box drawing in a page without it, is dropped. A byte that starts no valid UTF-8
// sequence is dropped too. Nothing when the system does not know `to`.
std::optional<AdaptedText> adaptToCodePage(std::string_view utf8, const std::string& to);

// The first character of UTF-8 text that the code page `to` cannot hold, for a message that
// names it when text the user typed is refused.
struct UnwritableCharacter {
    std::size_t offset;    // byte offset in the UTF-8 text
    std::string character; // the character in UTF-8; a byte of an invalid sequence as it is
};
// Nothing when the whole text can be written, or when the system does not know `to`.
std::optional<UnwritableCharacter> firstUnwritableCharacter(std::string_view utf8,
                                                            const std::string& to);

} // namespace dresk
