#include "describe/DescriptionLists.h"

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

// The text of a FILES.BBS continuation line, or nothing when the line is none.
std::optional<std::string_view> continuation(std::string_view line) {
    if (line.empty() || !isBlank(line.front())) {
        return std::nullopt;
    }
    line = skipBlanks(line);
    if (line.empty() || (line.front() != '|' && line.front() != '+')) {
        return std::nullopt;
    }
    return line.substr(1);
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
        std::string description(skipBlanks(entry.rest));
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
