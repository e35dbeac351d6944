#include "journal/JournalEntry.h"

#include "base/LocalTime.h"

#include <array>
#include <cstring>

namespace dresk {

namespace {

constexpr std::array<std::string_view, 6> kOutcomeKeywords = {"sent",    "failed",  "cancelled",
                                                              "stopped", "refused", "started"};
constexpr std::string_view kDeleted = "yes";
constexpr std::string_view kKept = "no";
constexpr char kHexDigits[] = "0123456789ABCDEF";

} // namespace

void appendJournalField(std::string& out, std::string_view text) {
    for (const char ch : text) {
        switch (ch) {
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += ch;
        }
    }
}

bool appendUnescaped(std::string& out, std::string_view field) {
    for (;;) {
        const void* backslash = std::memchr(field.data(), '\\', field.size());
        if (backslash == nullptr) {
            out.append(field);
            return true;
        }
        const auto plain =
            static_cast<std::size_t>(static_cast<const char*>(backslash) - field.data());
        out.append(field.data(), plain);
        field.remove_prefix(plain);
        if (field.size() < 2)
            return false;
        switch (field[1]) {
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            return false;
        }
        field.remove_prefix(2);
    }
}

namespace {

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Decimal digits as std::to_string writes them: no sign, no leading zero but in "0" itself.
std::optional<std::uint64_t> parseSize(std::string_view text) {
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char ch : text) {
        if (!isDigit(ch))
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(ch - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Eight hexadecimal digits in upper case, as formatLine writes them.
std::optional<std::uint32_t> parseCrc(std::string_view text) {
    if (text.size() != 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char ch : text) {
        std::uint32_t digit = 0;
        if (isDigit(ch))
            digit = static_cast<std::uint32_t>(ch - '0');
        else if (ch >= 'A' && ch <= 'F')
            digit = static_cast<std::uint32_t>(ch - 'A' + 10);
        else
            return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

} // namespace

std::string_view outcomeKeyword(Outcome outcome) {
    return kOutcomeKeywords[static_cast<std::size_t>(outcome)];
}

std::optional<Outcome> outcomeFromKeyword(std::string_view keyword) {
    for (std::size_t i = 0; i < kOutcomeKeywords.size(); ++i) {
        if (kOutcomeKeywords[i] == keyword)
            return static_cast<Outcome>(i);
    }
    return std::nullopt;
}

std::string journalTime(std::time_t t) {
    const std::optional<std::tm> local = localTime(t);
    char text[32] = {};
    if (!local || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &*local) != 19) {
        // A year beyond four digits: the clock is wrong, and the shape of the line matters
        // more than the date.
        return "0000-00-00 00:00:00";
    }
    return text;
}

bool isJournalTime(std::string_view text) {
    constexpr std::string_view shape = "0000-00-00 00:00:00";
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == '0' ? !isDigit(text[i]) : text[i] != shape[i])
            return false;
    }
    return true;
}

std::string formatLine(const JournalEntry& entry) {
    std::string line;
    line.reserve(80 + entry.when.size() + entry.reason.size() + entry.echo.size() +
                 entry.path.size() + entry.description.size());
    line += kJournalTag;
    line += '\t';
    appendJournalField(line, entry.when);
    line += '\t';
    line += outcomeKeyword(entry.outcome);
    line += '\t';
    appendJournalField(line, entry.reason);
    line += '\t';
    appendJournalField(line, entry.echo);
    line += '\t';
    appendJournalField(line, entry.path);
    line += '\t';
    line += std::to_string(entry.size);
    line += '\t';
    for (int shift = 28; shift >= 0; shift -= 4)
        line += kHexDigits[(entry.crc >> shift) & 0xF];
    line += '\t';
    line += entry.deleted ? kDeleted : kKept;
    line += '\t';
    appendJournalField(line, entry.description);
    line += '\t';
    line += kJournalEnd;
    line += '\n';
    return line;
}

namespace detail {

LineKind parseLineInto(std::string_view line, std::string& texts, LineFields& fields) {
    if (line.size() <= kJournalTag.size() || line.substr(0, kJournalTag.size()) != kJournalTag ||
        line[kJournalTag.size()] != '\t')
        return LineKind::Foreign;
    // The writer escapes every carriage return: a raw one means the line was changed.
    if (std::memchr(line.data(), '\r', line.size()) != nullptr)
        return LineKind::Corrupt;
    line.remove_prefix(kJournalTag.size() + 1);

    // when, outcome, reason, echo, path, size, crc, deleted, description; each ends in a tab,
    // and only the end mark follows the last.
    std::array<std::string_view, 9> field;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const void* tab = std::memchr(line.data(), '\t', line.size());
        if (tab == nullptr)
            return LineKind::Corrupt;
        const auto length = static_cast<std::size_t>(static_cast<const char*>(tab) - line.data());
        field[i] = line.substr(0, length);
        line.remove_prefix(length + 1);
    }
    if (line != kJournalEnd)
        return LineKind::Corrupt;

    const auto outcome = outcomeFromKeyword(field[1]);
    const auto size = parseSize(field[5]);
    const auto crc = parseCrc(field[6]);
    if (!isJournalTime(field[0]) || !outcome || !size || !crc ||
        (field[7] != kDeleted && field[7] != kKept))
        return LineKind::Corrupt;

    const std::size_t mark = texts.size();
    constexpr std::size_t textFields[5] = {0, 2, 3, 4, 8};
    for (std::size_t i = 0; i < 5; ++i) {
        const std::size_t before = texts.size();
        if (field[textFields[i]].size() > UINT32_MAX ||
            !appendUnescaped(texts, field[textFields[i]])) {
            texts.resize(mark);
            return LineKind::Corrupt;
        }
        fields.lengths[i] = static_cast<std::uint32_t>(texts.size() - before);
    }
    fields.outcome = *outcome;
    fields.size = *size;
    fields.crc = *crc;
    fields.deleted = field[7] == kDeleted;
    return LineKind::Record;
}

} // namespace detail

std::optional<JournalEntry> parseLine(std::string_view line) {
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (line.find('\n') != std::string_view::npos)
        return std::nullopt;
    std::string texts;
    detail::LineFields fields;
    if (detail::parseLineInto(line, texts, fields) != detail::LineKind::Record)
        return std::nullopt;
    JournalEntry entry;
    std::string_view rest = texts;
    std::string* targets[5] = {&entry.when, &entry.reason, &entry.echo, &entry.path,
                               &entry.description};
    for (std::size_t i = 0; i < 5; ++i) {
        targets[i]->assign(rest.substr(0, fields.lengths[i]));
        rest.remove_prefix(fields.lengths[i]);
    }
    entry.outcome = fields.outcome;
    entry.size = fields.size;
    entry.crc = fields.crc;
    entry.deleted = fields.deleted;
    return entry;
}

} // namespace dresk
