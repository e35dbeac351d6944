/*
 * Turns words, bytes and fields into text for a shell, a JSON reader or a line of plain output.
 * Each function builds and returns a new string and keeps no state; shellLine rests on shellQuoted
 * for each word.
 */
#include "cli/TextFormats.h"

#include "journal/JournalEntry.h"
#include "text/Utf8.h"

#include <cstdint>

namespace dresk {

namespace {

// Ranges are compared directly, so the locale has no say and bytes beyond ASCII count as unsafe.
bool isShellSafe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-+=./:,@%").find(c) != std::string_view::npos;
}

} // namespace

std::string shellQuoted(std::string_view word) {
    // An empty word must become '' or it would vanish from the command line.
    if (!word.empty()) {
        bool safe = true;
        for (char c : word)
            safe = safe && isShellSafe(c);
        if (safe)
            return std::string(word);
    }
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string shellLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        // An empty line means the first word, since shellQuoted never returns an empty string.
        if (!line.empty())
            line += ' ';
        line += shellQuoted(word);
    }
    return line;
}

std::string jsonString(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    // What needs escaping is all ASCII, which repairing leaves as it is.
    for (const char c : repairUtf8(bytes)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += "\\u00";
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = bytes.size() - at;
        // A short last group has zero bits in place of the absent bytes, and = stands for each
        // digit left over: the single byte M, 0x4D, gives digits 19 and 16, so TQ==.
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]))
                              << 16;
        if (left > 1)
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
        if (left > 2)
            group |= static_cast<unsigned char>(bytes[at + 2]);
        out += kDigits[(group >> 18) & 0x3F];
        out += kDigits[(group >> 12) & 0x3F];
        out += left > 1 ? kDigits[(group >> 6) & 0x3F] : '=';
        out += left > 2 ? kDigits[group & 0x3F] : '=';
    }
    return out;
}

std::string lineField(std::string_view text) {
    std::string out;
    appendJournalField(out, text);
    return out;
}

} // namespace dresk
