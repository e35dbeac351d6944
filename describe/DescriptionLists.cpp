#include "describe/DescriptionLists.h"

#include "base/Ascii.h"
#include "describe/NameMatch.h"

namespace dresk {

namespace {

bool isBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

std::string_view skipBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// Lines of a list: LF or CR LF ends a line, a Ctrl-Z ends the list.
class Lines {
public:
    explicit Lines(std::string_view content) : rest_(content.substr(0, content.find('\x1A'))) {}

    bool peek(std::string_view& line) const {
        if (rest_.empty()) {
            return false;
        }
        line = rest_.substr(0, rest_.find('\n'));
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return true;
    }

    void skip() {
        const std::size_t end = rest_.find('\n');
        rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    }

    bool next(std::string_view& line) {
        if (!peek(line)) {
            return false;
        }
        skip();
        return true;
    }

private:
    std::string_view rest_;
};

struct NamedLine {
    std::string_view name;
    std::string_view rest; // what follows the name, blanks included
};

// The name that starts a line: in double quotes when the line starts with one and has a
// closing quote, else everything up to the first blank.
NamedLine splitName(std::string_view line) {
    if (line.front() == '"') {
        const std::size_t close = line.find('"', 1);
        if (close != std::string_view::npos) {
            return {line.substr(1, close - 1), line.substr(close + 1)};
        }
    }
    std::size_t end = 0;
    while (end < line.size() && !isBlank(line[end])) {
        ++end;
    }
    return {line.substr(0, end), line.substr(end)};
}

// The text of a FILES.BBS continuation line, or nothing when the line is none: a line that
// starts with blanks and holds more continues the entry above, with or without the '|' or '+'
// some boards put in front of the text.
std::optional<std::string_view> continuation(std::string_view line) {
    if (line.empty() || !isBlank(line.front())) {
        return std::nullopt;
    }
    line = skipBlanks(line);
    if (line.empty()) {
        return std::nullopt;
    }
    if (line.front() == '|' || line.front() == '+') {
        line.remove_prefix(1);
    }
    return line;
}

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Digits, then for each separator in `separators` order: the separator and more digits.
// "12/15/2010", "2010-12-15", "15.12.10", "06:34", "06:34:10".
bool isDigitGroups(std::string_view token, std::string_view separators, std::size_t groups) {
    std::size_t seen = 0;
    std::size_t i = 0;
    while (i < token.size()) {
        const std::size_t start = i;
        while (i < token.size() && isDigit(token[i])) {
            ++i;
        }
        if (i == start || i - start > 4) {
            return false;
        }
        ++seen;
        if (i == token.size()) {
            break;
        }
        if (separators.find(token[i]) == std::string_view::npos || seen == groups) {
            return false;
        }
        ++i;
        if (i == token.size()) {
            return false;
        }
    }
    return seen == groups;
}

bool isDate(std::string_view token) {
    return isDigitGroups(token, "-/.", 3);
}

// "06:34", "06:34:10", "6:34pm", "18:34a"
bool isTime(std::string_view token) {
    std::size_t end = token.size();
    while (end > 0 && !isDigit(token[end - 1])) {
        --end;
    }
    const std::string_view suffix = token.substr(end);
    if (!suffix.empty() && !equalsIgnoringAsciiCase(suffix, "am") &&
        !equalsIgnoringAsciiCase(suffix, "pm") && !equalsIgnoringAsciiCase(suffix, "a") &&
        !equalsIgnoringAsciiCase(suffix, "p")) {
        return false;
    }
    const std::string_view clock = token.substr(0, end);
    return isDigitGroups(clock, ":", 2) || isDigitGroups(clock, ":", 3);
}

bool isNumber(std::string_view token) {
    if (token.empty() || !isDigit(token.front())) {
        return false;
    }
    for (char ch : token) {
        if (!isDigit(ch) && ch != ',' && ch != '.') {
            return false;
        }
    }
    return true;
}

bool isSizeUnit(std::string_view token) {
    for (std::string_view unit : {"b", "bytes", "byte", "k", "kb", "m", "mb", "g", "gb"}) {
        if (equalsIgnoringAsciiCase(token, unit)) {
            return true;
        }
    }
    return false;
}

// A size with its unit in one: "11K", "1.2MB", "11258b".
bool isSizeWithUnit(std::string_view token) {
    std::size_t end = token.size();
    while (end > 0 && !isDigit(token[end - 1])) {
        --end;
    }
    return end > 0 && end < token.size() && isNumber(token.substr(0, end)) &&
           isSizeUnit(token.substr(end));
}

std::string_view firstToken(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end])) {
        ++end;
    }
    return text.substr(0, end);
}

// A download counter: "[0]", "[ 12]", "[12 ]".
std::size_t counterLength(std::string_view text) {
    if (text.empty() || text.front() != '[') {
        return 0;
    }
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close > 8) {
        return 0;
    }
    bool digits = false;
    for (char ch : text.substr(1, close - 1)) {
        if (isDigit(ch)) {
            digits = true;
        } else if (!isBlank(ch)) {
            return 0;
        }
    }
    return digits ? close + 1 : 0;
}

// What boards write between the name and the description: a download counter, the size
// (a bare number only beside a date or time, so that "100 fonts" keeps its number), the date
// and the time, in any order.
std::string_view skipColumns(std::string_view text) {
    bool dated = false;
    for (;;) {
        text = skipBlanks(text);
        if (const std::size_t counter = counterLength(text); counter != 0) {
            text.remove_prefix(counter);
            continue;
        }
        const std::string_view token = firstToken(text);
        const std::string_view after = skipBlanks(text.substr(token.size()));
        const std::string_view next = firstToken(after);
        if (token.empty()) {
            return text;
        }
        if (isDate(token) || isTime(token)) {
            dated = true;
            text = after;
            if (isTime(token) &&
                (equalsIgnoringAsciiCase(next, "am") || equalsIgnoringAsciiCase(next, "pm"))) {
                text = skipBlanks(after.substr(next.size()));
            }
            continue;
        }
        if (isSizeWithUnit(token)) {
            text = after;
            continue;
        }
        if (isNumber(token) && isSizeUnit(next)) {
            text = skipBlanks(after.substr(next.size()));
            continue;
        }
        if (isNumber(token) && (dated || isDate(next) || isTime(next))) {
            text = after;
            continue;
        }
        return text;
    }
}

} // namespace

std::optional<std::string> findInFilesBbs(std::string_view content, std::string_view name) {
    if (name.empty()) {
        return std::nullopt;
    }
    Lines lines(content);
    std::string_view line;
    while (lines.next(line)) {
        if (line.empty() || isBlank(line.front())) {
            continue;
        }
        const NamedLine entry = splitName(line);
        if (!equalsIgnoringAsciiCase(entry.name, name)) {
            continue;
        }
        std::string description(skipColumns(entry.rest));
        while (lines.peek(line)) {
            const auto more = continuation(line);
            if (!more) {
                break;
            }
            description += '\n';
            description.append(*more);
            lines.skip();
        }
        return description;
    }
    return std::nullopt;
}

std::optional<std::string> findInDescriptIon(std::string_view content, std::string_view name) {
    if (name.empty()) {
        return std::nullopt;
    }
    Lines lines(content);
    std::string_view line;
    while (lines.next(line)) {
        if (line.empty()) {
            continue;
        }
        const NamedLine entry = splitName(line);
        if (!equalsIgnoringAsciiCase(entry.name, name)) {
            continue;
        }
        std::string_view text = skipBlanks(entry.rest);
        const std::size_t extra = text.find('\x04');
        const bool multiline =
            extra != std::string_view::npos && text.substr(extra + 1, 1) == "\xC2";
        text = text.substr(0, extra);
        std::string description;
        if (!multiline) {
            description.assign(text);
        } else {
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
                    description += '\n';
                    ++i;
                } else {
                    description += text[i];
                }
            }
        }
        return description;
    }
    return std::nullopt;
}

} // namespace dresk
