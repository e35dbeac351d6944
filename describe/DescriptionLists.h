#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dresk {

// The description lists a directory may hold for its files. Both take the list's raw bytes
// and a file name's bytes, match names without regard to ASCII letter case, take the first
// entry for a name, read the list up to a Ctrl-Z, and return the raw bytes of the entry's
// description (lines separated by '\n', for cleanDescriptionText), or nothing when the list
// has no entry for the name. A name may be written in double quotes when it holds blanks.

// FILES.BBS as boards write it: the name at the start of a line, then blanks, the columns
// some boards put first (a download counter "[0]", the size, the date and the time, as in
// "12/15/2010 06:34 PM  11258 Bytes" or "11258  12-15-10"), and the description. The lines
// that follow and begin with blanks continue it, with or without a '|' or '+' in front of
// their text; a line that starts in the first column, or holds only blanks, ends it.
std::optional<std::string> findInFilesBbs(std::string_view content, std::string_view name);

// DESCRIPT.ION: the name, a blank and the description, one line per file. What follows a
// Ctrl-D belongs to other programs; a description ending in Ctrl-D 0xC2 holds several lines,
// written with "\n" between them.
std::optional<std::string> findInDescriptIon(std::string_view content, std::string_view name);

} // namespace dresk
