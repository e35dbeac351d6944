#include "settings/IniText.h"

#include "base/Ascii.h"

#include <vector>

namespace dresk {

namespace {

constexpr std::string_view kBlank = " \t";

bool isBlank(char c) {
    return kBlank.find(c) != std::string_view::npos;
}

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlank);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(kBlank);
    return s.substr(first, last - first + 1);
}

// One physical line of the text: where it starts, how long its text is, and the line
// ending that follows it ("\r\n", "\n" or nothing on the last line). A carriage return
// that no line feed follows belongs to the text of its line.
struct Line {
    std::size_t begin;
    std::size_t length;
    std::size_t endingLength;
};

std::vector<Line> splitLines(std::string_view text, std::size_t start) {
    std::vector<Line> lines;
    std::size_t pos = start;
    while (pos < text.size()) {
        auto nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            lines.push_back({pos, text.size() - pos, 0});
            break;
        }
        std::size_t length = nl - pos;
        std::size_t ending = 1;
        if (length > 0 && text[nl - 1] == '\r') {
            --length;
            ++ending;
        }
        lines.push_back({pos, length, ending});
        pos = nl + 1;
    }
    return lines;
}

// The section name of a line "[name]", or nothing when the line is no section header.
std::optional<std::string_view> sectionName(std::string_view line) {
    auto t = trim(line);
    if (t.empty() || t.front() != '[')
        return std::nullopt;
    auto close = t.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trim(t.substr(1, close - 1));
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

std::optional<Entry> entryOf(std::string_view line) {
    auto t = trim(line);
    if (t.empty() || t.front() == ';')
        return std::nullopt;
    auto eq = t.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return Entry{trim(t.substr(0, eq)), trim(t.substr(eq + 1))};
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

bool enclosedInQuotes(std::string_view v) {
    return v.size() >= 2 && isQuote(v.front()) && v.back() == v.front();
}

std::string_view unquote(std::string_view v) {
    return enclosedInQuotes(v) ? v.substr(1, v.size() - 2) : v;
}

// A value as the entry line holds it: reading drops blanks at the ends and one pair of
// enclosing quotes, so such a value goes between double quotes, which reading takes off
// again whatever lies between them.
std::string storedValue(std::string_view value) {
    const bool changedByReading =
        !value.empty() &&
        (isBlank(value.front()) || isBlank(value.back()) || enclosedInQuotes(value));
    if (!changedByReading)
        return std::string(value);
    return "\"" + std::string(value) + "\"";
}

bool hasBlankEnds(std::string_view name) {
    return !name.empty() && (isBlank(name.front()) || isBlank(name.back()));
}

// Whether an entry of these names and this value reads back as written.
bool storable(std::string_view section, std::string_view key, std::string_view value) {
    constexpr std::string_view kLineBreaks = "\r\n";
    if (value.find_first_of(kLineBreaks) != std::string_view::npos)
        return false;
    if (section.find_first_of("\r\n]") != std::string_view::npos || hasBlankEnds(section))
        return false;
    return key.find_first_of("\r\n=[") == std::string_view::npos && !hasBlankEnds(key) &&
           !key.starts_with(';');
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The located parts of a text for one section and key.
struct Lookup {
    std::vector<Line> lines;
    std::optional<std::size_t> sectionLine; // index of the first matching section header
    std::optional<std::size_t> entryLine;   // index of the first matching entry in it
    std::size_t lastContentLine = 0;        // last non-blank line of that section
};

Lookup locate(std::string_view text, std::string_view section, std::string_view key) {
    Lookup found;
    found.lines = splitLines(text, text.starts_with(kBom) ? kBom.size() : 0);
    bool inSection = false;
    for (std::size_t i = 0; i < found.lines.size(); ++i) {
        std::string_view line = text.substr(found.lines[i].begin, found.lines[i].length);
        if (auto name = sectionName(line)) {
            if (inSection)
                break; // only the first section of that name counts
            if (equalsIgnoringAsciiCase(*name, section)) {
                inSection = true;
                found.sectionLine = i;
                found.lastContentLine = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!trim(line).empty())
            found.lastContentLine = i;
        if (auto entry = entryOf(line); entry && equalsIgnoringAsciiCase(entry->key, key)) {
            found.entryLine = i;
            break;
        }
    }
    return found;
}

// The line ending that closes a last line which has none. A carriage return at its end is
// part of its text, so it takes a CRLF of its own: a bare LF would join the two into one
// ending and cut the return off the line's value.
std::string_view endingAfter(std::string_view text, std::string_view eol) {
    return text.ends_with('\r') ? std::string_view("\r\n") : eol;
}

} // namespace

std::optional<std::string> iniValue(std::string_view text, std::string_view section,
                                    std::string_view key) {
    auto found = locate(text, section, key);
    if (!found.entryLine)
        return std::nullopt;
    const Line& line = found.lines[*found.entryLine];
    return std::string(unquote(entryOf(text.substr(line.begin, line.length))->value));
}

namespace {

bool listedIgnoringCase(const std::vector<std::string>& names, std::string_view name) {
    for (const std::string& listed : names)
        if (equalsIgnoringAsciiCase(listed, name))
            return true;
    return false;
}

} // namespace

std::vector<std::string> iniSections(std::string_view text) {
    std::vector<std::string> names;
    for (const Line& line : splitLines(text, text.starts_with(kBom) ? kBom.size() : 0))
        if (auto name = sectionName(text.substr(line.begin, line.length));
            name && !listedIgnoringCase(names, *name))
            names.emplace_back(*name);
    return names;
}

std::vector<std::string> iniKeys(std::string_view text, std::string_view section) {
    std::vector<std::string> keys;
    bool inSection = false;
    bool seen = false;
    for (const Line& line : splitLines(text, text.starts_with(kBom) ? kBom.size() : 0)) {
        const std::string_view content = text.substr(line.begin, line.length);
        if (auto name = sectionName(content)) {
            if (inSection)
                break; // only the first section of that name counts
            inSection = !seen && equalsIgnoringAsciiCase(*name, section);
            seen = seen || inSection;
            continue;
        }
        if (inSection)
            if (auto entry = entryOf(content); entry && !listedIgnoringCase(keys, entry->key))
                keys.emplace_back(entry->key);
    }
    return keys;
}

std::optional<std::string> withIniValue(std::string_view text, std::string_view section,
                                        std::string_view key, std::string_view value) {
    if (!storable(section, key, value))
        return std::nullopt;

    auto found = locate(text, section, key);
    const std::string_view eol =
        !found.lines.empty() && found.lines.front().endingLength == 2 ? "\r\n" : "\n";
    const std::string stored = storedValue(value);

    std::string result;
    if (found.entryLine) {
        const Line& line = found.lines[*found.entryLine];
        // Keep the key as the text spells it; only the value changes.
        auto old = entryOf(text.substr(line.begin, line.length));
        result.append(text.substr(0, line.begin))
            .append(old->key)
            .append("=")
            .append(stored)
            .append(text.substr(line.begin + line.length));
    } else if (found.sectionLine) {
        const Line& after = found.lines[found.lastContentLine];
        std::size_t at = after.begin + after.length + after.endingLength;
        result.append(text.substr(0, at));
        if (after.endingLength == 0)
            result.append(endingAfter(result, eol)).append(key).append("=").append(stored);
        else
            result.append(key).append("=").append(stored).append(eol);
        result.append(text.substr(at));
    } else {
        result = text;
        if (!result.empty() && !result.ends_with('\n'))
            result.append(endingAfter(result, eol));
        result.append("[").append(section).append("]").append(eol);
        result.append(key).append("=").append(stored).append(eol);
    }
    return result;
}

std::vector<std::pair<std::string, std::string>> iniEntries(std::string_view text,
                                                            std::string_view section) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::string& key : iniKeys(text, section)) {
        std::string value = iniValue(text, section, key).value_or("");
        entries.emplace_back(std::move(key), std::move(value));
    }
    return entries;
}

namespace {

// Where the first section of a name lies: its header line, its last entry line (the header
// when it has none) and the line after its last line.
struct SectionSpan {
    std::vector<Line> lines;
    std::optional<std::size_t> header;
    std::size_t lastEntry = 0;
    std::size_t end = 0;
};

SectionSpan spanOf(std::string_view text, std::string_view section) {
    SectionSpan span;
    span.lines = splitLines(text, text.starts_with(kBom) ? kBom.size() : 0);
    span.end = span.lines.size();
    for (std::size_t i = 0; i < span.lines.size(); ++i) {
        const std::string_view line = text.substr(span.lines[i].begin, span.lines[i].length);
        if (auto name = sectionName(line)) {
            if (span.header) {
                span.end = i;
                break;
            }
            if (equalsIgnoringAsciiCase(*name, section)) {
                span.header = i;
                span.lastEntry = i;
            }
            continue;
        }
        if (span.header && entryOf(line))
            span.lastEntry = i;
    }
    return span;
}

bool blankLine(std::string_view text, const Line& line) {
    return trim(text.substr(line.begin, line.length)).empty();
}

std::size_t endOf(const Line& line) {
    return line.begin + line.length + line.endingLength;
}

// The text without the first entry of key in section.
std::string withoutIniValue(std::string_view text, std::string_view section, std::string_view key) {
    const auto found = locate(text, section, key);
    if (!found.entryLine)
        return std::string(text);
    const Line& line = found.lines[*found.entryLine];
    return std::string(text.substr(0, line.begin)).append(text.substr(endOf(line)));
}

} // namespace

std::string withoutIniSection(std::string_view text, std::string_view section) {
    const SectionSpan span = spanOf(text, section);
    if (!span.header)
        return std::string(text);
    const std::size_t from = span.lines[*span.header].begin;
    std::size_t to = span.lastEntry + 1;
    // Blank lines that parted the section from what came before now part nothing from what
    // follows: one run of them is enough.
    const bool blankBefore = *span.header == 0 || blankLine(text, span.lines[*span.header - 1]);
    if (blankBefore)
        while (to < span.end && blankLine(text, span.lines[to]))
            ++to;
    const std::size_t cut = to < span.lines.size() ? span.lines[to].begin : text.size();
    return std::string(text.substr(0, from)).append(text.substr(cut));
}

std::optional<std::string>
withIniSection(std::string_view text, std::string_view section,
               const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string result(text);
    for (const std::string& key : iniKeys(text, section)) {
        bool kept = false;
        for (const auto& entry : entries)
            kept = kept || equalsIgnoringAsciiCase(entry.first, key);
        // A key written twice counts by its first entry; the next one would count once the
        // first is gone, so every entry of the key goes.
        while (!kept && iniValue(result, section, key))
            result = withoutIniValue(result, section, key);
    }
    for (const auto& [key, value] : entries) {
        auto next = withIniValue(result, section, key, value);
        if (!next)
            return std::nullopt;
        result = std::move(*next);
    }
    return result;
}

} // namespace dresk
