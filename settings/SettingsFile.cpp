#include "settings/SettingsFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dresk {

namespace {

constexpr std::string_view kBlank = " \t";

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlank);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(kBlank);
    return s.substr(first, last - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// One physical line of the file: where it starts, how long its text is, and the line
// ending that follows it ("\r\n", "\n" or nothing on the last line).
struct Line {
    std::size_t begin;
    std::size_t length;
    std::size_t endingLength;
};

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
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

std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::optional<std::string> readWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Where the parsing of the text starts: past a UTF-8 byte-order mark, if there is one.
std::size_t bodyStart(std::string_view text) {
    return text.starts_with(kBom) ? kBom.size() : 0;
}

// The located parts of a file for one section and key.
struct Lookup {
    std::vector<Line> lines;
    std::optional<std::size_t> sectionLine; // index of the first matching section header
    std::optional<std::size_t> entryLine;   // index of the first matching entry in it
    std::size_t lastContentLine = 0;        // last non-blank line of that section
};

Lookup locate(std::string_view text, std::string_view section, std::string_view key) {
    Lookup found;
    const std::size_t start = bodyStart(text);
    found.lines = splitLines(text.substr(start));
    for (auto& line : found.lines)
        line.begin += start;
    bool inSection = false;
    for (std::size_t i = 0; i < found.lines.size(); ++i) {
        std::string_view line = text.substr(found.lines[i].begin, found.lines[i].length);
        if (auto name = sectionName(line)) {
            if (inSection)
                break; // only the first section of that name counts
            if (equalsIgnoringCase(*name, section)) {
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
        if (auto entry = entryOf(line); entry && equalsIgnoringCase(entry->key, key)) {
            found.entryLine = i;
            break;
        }
    }
    return found;
}

// The file that a write must replace: a symlinked settings file is written through to
// its target, so that the link stays a link.
std::string resolveTarget(const std::string& path) {
    char resolved[PATH_MAX];
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    return path;
}

std::string directoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes data to a temporary file beside target and renames it over target, so that a
// reader sees either the old file or the new one, never a part of either.
bool replaceAtomically(const std::string& target, std::string_view data, mode_t mode) {
    std::string tmpl = directoryOf(target) + "/.dresk.ini.XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(name.data(), target.c_str()) == 0)
        return true;
    ::unlink(name.data());
    return false;
}

} // namespace

SettingsWriteError::SettingsWriteError(const std::string& path)
    : std::runtime_error("Unable to write to " + path) {}

SettingsFile SettingsFile::inDirectory(const std::string& startDirectory) {
    return SettingsFile(startDirectory + "/dresk.ini");
}

std::string SettingsFile::read(const std::string& section, const std::string& key,
                               const std::string& fallback) const {
    auto text = readWholeFile(path_);
    if (!text)
        return fallback;
    auto found = locate(*text, section, key);
    if (!found.entryLine)
        return fallback;
    const Line& line = found.lines[*found.entryLine];
    auto entry = entryOf(std::string_view(*text).substr(line.begin, line.length));
    return std::string(unquote(entry->value));
}

void SettingsFile::write(const std::string& section, const std::string& key,
                         const std::string& value) {
    // A line break in a value would start new lines, that is new entries or sections.
    if (value.find_first_of("\r\n") != std::string::npos ||
        key.find_first_of("\r\n=[") != std::string::npos ||
        section.find_first_of("\r\n]") != std::string::npos)
        throw SettingsWriteError(path_);

    const std::string target = resolveTarget(path_);
    mode_t mode = 0644;
    std::string text;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        // A read-only settings file stays as it is, although a rename could replace it.
        if (::access(target.c_str(), W_OK) != 0)
            throw SettingsWriteError(path_);
        auto old = readWholeFile(target);
        if (!old)
            throw SettingsWriteError(path_);
        text = std::move(*old);
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    auto found = locate(text, section, key);
    std::string_view eol = "\n";
    if (!found.lines.empty() && found.lines.front().endingLength == 2)
        eol = "\r\n";
    const std::string entryText = key + "=" + value;

    std::string result;
    if (found.entryLine) {
        const Line& line = found.lines[*found.entryLine];
        // Keep the key as the file spells it; only the value changes.
        auto old = entryOf(std::string_view(text).substr(line.begin, line.length));
        result = text.substr(0, line.begin) + std::string(old->key) + "=" + value +
                 text.substr(line.begin + line.length);
    } else if (found.sectionLine) {
        const Line& after = found.lines[found.lastContentLine];
        std::size_t at = after.begin + after.length;
        if (after.endingLength == 0) {
            result = text.substr(0, at) + std::string(eol) + entryText + text.substr(at);
        } else {
            at += after.endingLength;
            result = text.substr(0, at) + entryText + std::string(eol) + text.substr(at);
        }
    } else {
        result = text;
        if (!result.empty() && result.back() != '\n')
            result += eol;
        result += "[" + section + "]" + std::string(eol) + entryText + std::string(eol);
    }

    if (!replaceAtomically(target, result, mode))
        throw SettingsWriteError(path_);
}

} // namespace dresk
