#pragma once

#include <string>
#include <string_view>

namespace dresk {

// Turns the raw bytes of a description (a FILE_ID.DIZ, a FILES.BBS or DESCRIPT.ION entry)
// into one line of UTF-8 that fits a description field:
// - the bytes are read up to the first Ctrl-Z (DOS's end of text; what follows, such as an
//   art file's SAUCE record, is not text) and decoded from codePage, an iconv name of an
//   ASCII-based code page (empty: the locale's code set); a byte that has no character there
//   becomes U+FFFD, so nothing is silently dropped;
// - ANSI escape sequences (ESC [ parameters final byte) and a lone ESC are removed, tabs
//   count as blanks, every other control character is removed;
// - each line (LF, CR LF or CR) is trimmed of blanks and no-break spaces at both ends,
//   empty lines are dropped, and the lines are joined with single spaces.
// The result is valid UTF-8 without control characters, possibly empty.
std::string cleanDescriptionText(std::string_view bytes, const std::string& codePage);

} // namespace dresk
