#include "text/Utf8.h"

namespace dresk {

namespace {

bool byteInRange(std::string_view s, std::size_t i, unsigned char low, unsigned char high) {
    if (i >= s.size()) {
        return false;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    return c >= low && c <= high;
}

} // namespace

std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF) {
        return byteInRange(s, i + 1, 0x80, 0xBF) ? 2 : 0;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        // No overlong forms (E0 80..9F) and no surrogates (ED A0..BF).
        const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = c == 0xED ? 0x9F : 0xBF;
        return byteInRange(s, i + 1, low, high) && byteInRange(s, i + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // Nothing overlong (F0 80..8F) and nothing beyond U+10FFFF (F4 90..).
        const unsigned char low = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;
        return byteInRange(s, i + 1, low, high) && byteInRange(s, i + 2, 0x80, 0xBF) &&
                       byteInRange(s, i + 3, 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    return 0;
}

char32_t utf8CodePoint(std::string_view s, std::size_t i, std::size_t length) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (length == 1) {
        return lead;
    }
    char32_t c = lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    }
    return c;
}

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length = utf8SequenceLength(s, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

Utf8Character readUtf8(std::string_view s, std::size_t at) {
    const std::size_t length = utf8SequenceLength(s, at);
    if (length == 0)
        return {undecodableByte(static_cast<unsigned char>(s[at])), 1, false};
    return {utf8CodePoint(s, at, length), length, true};
}

std::u32string decodeUtf8(std::string_view s, InvalidUtf8 invalid) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t at = 0; at < s.size();) {
        const Utf8Character c = readUtf8(s, at);
        out += c.valid || invalid == InvalidUtf8::KeepByte ? c.codePoint : U'\uFFFD';
        at += c.length;
    }
    return out;
}

std::string repairUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t length = utf8SequenceLength(s, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD
            ++at;
        } else {
            out.append(s.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        appendUtf8(out, c);
    return out;
}

std::u32string decodeUtf8Form(std::string_view bytes) {
    std::u32string values;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        std::size_t count = 1;
        char32_t c = lead;
        if (lead >= 0xF0) {
            count = 4;
            c = lead & 0x07;
        } else if (lead >= 0xE0) {
            count = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xC0) {
            count = 2;
            c = lead & 0x1F;
        }
        for (std::size_t i = 1; i < count && at + i < bytes.size(); ++i)
            c = c << 6 | (static_cast<unsigned char>(bytes[at + i]) & 0x3F);
        values += c;
        at += count;
    }
    return values;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace dresk
