#pragma once

#include "text/Utf8.h"

#include <string>
#include <string_view>
#include <vector>

namespace dresk {

// The forms in which dresk-hatch writes what it did, for a shell, for a JSON reader and for a
// line-by-line reader.

// word as one word of a POSIX shell's command line: as it is when it holds only characters no
// shell treats specially, else between single quotes with each inner quote as '\''. Bytes
// beyond ASCII pass as they are.
std::string shellQuoted(std::string_view word);

// words quoted each and joined by single spaces: a line that, given to sh -c, runs argv[0]
// with exactly these words.
std::string shellLine(const std::vector<std::string>& words);

// bytes as a JSON string, quotes included. The double quote and the backslash are escaped,
// every control character below U+0020 is written as \u00XX, and all else is kept as it is.
// JSON texts are UTF-8: a byte of bytes that is no part of a valid UTF-8 character becomes
// U+FFFD, so the string always parses; whoever needs such bytes exactly gets them in base64
// beside it.
std::string jsonString(std::string_view bytes);

// bytes in base64 (RFC 4648, with padding).
std::string base64(std::string_view bytes);

// text for a line of plain output, as the journal writes its fields: a tab, carriage return,
// line feed or backslash as \t, \r, \n or \\, so that one record stays one line.
std::string lineField(std::string_view text);

} // namespace dresk
