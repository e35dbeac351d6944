#include "describe/DescriptionText.h"

#include "base/Ascii.h"
#include "hatch/CodePages.h"

#include <array>
#include <cctype>
#include <optional>

namespace dresk {

namespace {

const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD

bool isUtf8Name(const std::string& name) {
    std::string squeezed;
    for (char ch : name) {
        if (ch != '-' && ch != '_') {
            squeezed += asciiUpper(ch);
        }
    }
    return squeezed == "UTF8";
}

bool inRange(std::string_view s, std::size_t i, unsigned char low, unsigned char high) {
    if (i >= s.size()) {
        return false;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    return c >= low && c <= high;
}

// Length of the valid UTF-8 sequence at i, or 0 when the byte there starts none.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF) {
        return inRange(s, i + 1, 0x80, 0xBF) ? 2 : 0;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        // No overlong forms (E0 80..9F) and no surrogates (ED A0..BF).
        const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = c == 0xED ? 0x9F : 0xBF;
        return inRange(s, i + 1, low, high) && inRange(s, i + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // Nothing overlong (F0 80..8F) and nothing beyond U+10FFFF (F4 90..).
        const unsigned char low = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;
        return inRange(s, i + 1, low, high) && inRange(s, i + 2, 0x80, 0xBF) &&
                       inRange(s, i + 3, 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    return 0;
}

// Text that claims to be UTF-8 is taken as it is, except that a byte which starts no valid
// sequence is shown as U+FFFD. (iconv would pass such bytes untouched, as UTF-8 to UTF-8 is
// no conversion at all.)
std::string repairUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8SequenceLength(bytes, i);
        if (length == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

// A text with a byte the code page does not define (0x98 in CP1251) cannot be converted as a
// whole; then each byte is converted on its own, and one without a character becomes U+FFFD.
// ASCII stays ASCII, as in every code page a description may come in.
std::string decodeByteByByte(std::string_view bytes, const std::string& codePage) {
    std::array<std::optional<std::string>, 128> high;
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
            continue;
        }
        auto& slot = high[c - 0x80];
        if (!slot) {
            slot = convertCodePage(std::string_view(&ch, 1), codePage, "UTF-8");
            if (!slot || slot->empty()) {
                slot = kReplacement;
            }
        }
        out += *slot;
    }
    return out;
}

std::string decode(std::string_view bytes, const std::string& codePage) {
    if (codePage.empty()) {
        return decode(bytes, CodePages::localeCodeSet());
    }
    if (isUtf8Name(codePage)) {
        return repairUtf8(bytes);
    }
    if (auto converted = convertCodePage(bytes, codePage, "UTF-8")) {
        return *converted;
    }
    return decodeByteByByte(bytes, codePage);
}

bool isByte(std::string_view s, std::size_t i, unsigned char low, unsigned char high) {
    return inRange(s, i, low, high);
}

// Blanks and no-break spaces (U+00A0, byte 0xFF in the DOS code pages) at a line's ends.
std::string_view trimLine(std::string_view line) {
    for (;;) {
        if (!line.empty() && line.front() == ' ') {
            line.remove_prefix(1);
        } else if (line.starts_with("\xC2\xA0")) {
            line.remove_prefix(2);
        } else {
            break;
        }
    }
    for (;;) {
        if (!line.empty() && line.back() == ' ') {
            line.remove_suffix(1);
        } else if (line.ends_with("\xC2\xA0")) {
            line.remove_suffix(2);
        } else {
            break;
        }
    }
    return line;
}

} // namespace

std::string cleanDescriptionText(std::string_view bytes, const std::string& codePage) {
    bytes = bytes.substr(0, bytes.find('\x1A'));
    const std::string text = decode(bytes, codePage);

    std::string out;
    std::string line;
    auto endLine = [&] {
        const std::string_view trimmed = trimLine(line);
        if (!trimmed.empty()) {
            if (!out.empty()) {
                out += ' ';
            }
            out.append(trimmed);
        }
        line.clear();
    };

    const std::string_view s = text;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0x1B) {
            ++i;
            if (i < s.size() && s[i] == '[') {
                // Control sequence: parameter and intermediate bytes, then one final byte.
                // An unfinished one ends where a byte of another kind starts.
                ++i;
                while (isByte(s, i, 0x20, 0x3F)) {
                    ++i;
                }
                if (isByte(s, i, 0x40, 0x7E)) {
                    ++i;
                }
            }
            continue;
        }
        if (c == '\n' || c == '\r') {
            endLine();
            ++i;
            continue;
        }
        if (c == '\t') {
            line += ' ';
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            ++i;
            continue;
        }
        if (c == 0xC2 && isByte(s, i + 1, 0x80, 0x9F)) {
            i += 2; // a C1 control character
            continue;
        }
        line += static_cast<char>(c);
        ++i;
    }
    endLine();
    return out;
}

} // namespace dresk
