#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dresk {

// The text of an INI file, read and changed the way the classic private-profile functions
// do it. A line "[name]" opens a section, a line "key=value" is an entry of the section
// above it, a line whose first non-blank character is ';' is a comment, anything else is
// skipped. Section and key names match without regard to letter case; only the first
// section of a name and the first entry of a key in it count. Blanks (spaces and tabs)
// around names and values are dropped, and a value enclosed in a pair of double or single
// quotes loses that pair. Lines end in LF or CRLF; a UTF-8 byte-order mark is skipped.

// The value of key in section, or nothing when the section or the key is missing.
std::optional<std::string> iniValue(std::string_view text, std::string_view section,
                                    std::string_view key);

// The names of the sections, as the text spells them, in their order; a name that comes
// again (without regard to case) is listed once, at its first place, as only that section
// counts.
std::vector<std::string> iniSections(std::string_view text);

// The keys of the first section of that name, as the text spells them, in their order; a key
// that comes again is listed once.
std::vector<std::string> iniKeys(std::string_view text, std::string_view section);

// The text with key in section set to value, every other byte as it was: an existing entry
// keeps the key as the text spells it, a new entry goes after the last line of its
// section, a new section to the end, in the line ending of the first line. A value that
// reading would change (blanks or a pair of quotes at its ends) is written in double
// quotes, so that iniValue gives back exactly value.
// Nothing when the entry could not be read back as given: a line break in any part, a
// section name with ']' or blanks at its ends, a key with '=' or '[', a key starting with
// ';' or with blanks at its ends.
std::optional<std::string> withIniValue(std::string_view text, std::string_view section,
                                        std::string_view key, std::string_view value);

// The entries of the first section of that name, as key and value the way iniValue reads
// them, in their order; a key that comes again is listed once, with its first value.
std::vector<std::pair<std::string, std::string>> iniEntries(std::string_view text,
                                                            std::string_view section);

// The text without the first section of that name: its header and every line up to its last
// entry go, comments among its entries too; what follows its last entry (a comment that
// speaks of the next section, blank lines) stays, except the blank lines that would be left
// doubled. Every other byte is as it was; the text itself when there is no such section.
std::string withoutIniSection(std::string_view text, std::string_view section);

// The text with section holding exactly these entries: each set as withIniValue sets it, in
// their order, and every other key of the section removed, comments and the rest of the text
// as they were. A section that is not there yet is added at the end. Nothing when one entry
// could not be read back as given (see withIniValue).
std::optional<std::string>
withIniSection(std::string_view text, std::string_view section,
               const std::vector<std::pair<std::string, std::string>>& entries);

} // namespace dresk
