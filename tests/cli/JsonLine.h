/*
 * Turns text into one map per line in a single forward pass, by recursive descent. parseJsonLines
 * cuts the text at line feeds and gives each line its own JsonReader; object() then reads names
 * with string() and values with value(), which calls itself for arrays. The methods share one
 * cursor, at_, and leave it just past what they consumed. No step skips blanks, so a space between
 * tokens throws. The first problem ends the whole parse with a std::runtime_error.
 */
#pragma once

#include "text/Utf8.h"

// A strict reader of one JSON object per line, enough for what dresk-hatch --json writes:
// strings, numbers, true, false, null and arrays as values. Anything else throws.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dresk::test {

// kind says which member counts: text for String and Number, boolean for Bool, items for Array.
// The others keep their defaults.
struct JsonValue {
    enum class Kind { String, Number, Bool, Null, Array };
    Kind kind = Kind::Null;
    std::string text; // a string's UTF-8, or a number as written
    bool boolean = false;
    std::vector<JsonValue> items;
};

using JsonObject = std::map<std::string, JsonValue>;

// Holds a view, not a copy, so the text must outlive the reader. The cursor never passes the end
// of text_; the substr calls and the subtraction in hex4() depend on that.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    // Stops right after the closing brace and ignores what follows; the caller asks atEnd() about
    // the rest.
    JsonObject object() {
        JsonObject fields;
        expect('{');
        if (peek() == '}') {
            ++at_;
            return fields;
        }
        for (;;) {
            const std::string name = string();
            expect(':');
            // The value is parsed before the insertion is tried, so a repeated name is reported
            // with the position after its second value.
            if (!fields.emplace(name, value()).second)
                fail("field " + name + " twice");
            if (peek() == ',') {
                ++at_;
                continue;
            }
            expect('}');
            return fields;
        }
    }

    bool atEnd() const { return at_ == text_.size(); }

private:
    JsonValue value() {
        JsonValue v;
        const char c = peek();
        if (c == '"') {
            v.kind = JsonValue::Kind::String;
            v.text = string();
        } else if (c == '[') {
            v.kind = JsonValue::Kind::Array;
            ++at_;
            // The empty array needs its own test, since value() would fail on the bracket. For the
            // same reason a comma before the closing bracket throws.
            if (peek() == ']') {
                ++at_;
                return v;
            }
            for (;;) {
                v.items.push_back(value());
                if (peek() == ',') {
                    ++at_;
                    continue;
                }
                expect(']');
                return v;
            }
        } else if (literal("true")) {
            v.kind = JsonValue::Kind::Bool;
            v.boolean = true;
        } else if (literal("false")) {
            v.kind = JsonValue::Kind::Bool;
        } else if (literal("null")) {
            v.kind = JsonValue::Kind::Null;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.kind = JsonValue::Kind::Number;
            while (at_ < text_.size() &&
                   std::string_view("-+.eE0123456789").find(text_[at_]) != std::string_view::npos)
                v.text += text_[at_++];
        } else {
            fail("no value");
        }
        return v;
    }

    std::string string() {
        expect('"');
        std::string out;
        for (;;) {
            if (at_ >= text_.size())
                fail("string not ended");
            const char c = text_[at_++];
            if (c == '"')
                return out;
            // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative, and
            // they would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                fail("raw control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size())
                fail("escape not ended");
            const char e = text_[at_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t c32 = hex4();
                if (c32 >= 0xD800 && c32 < 0xDC00) {
                    if (text_.substr(at_, 2) != "\\u")
                        fail("lone surrogate");
                    at_ += 2;
                    // Joins the two halves of a surrogate pair: D83D and DE00 give 0x10000 + (0x3D
                    // << 10) + 0x200 = 0x1F600.
                    c32 = 0x10000 + ((c32 - 0xD800) << 10) + (hex4() - 0xDC00);
                }
                dresk::appendUtf8(out, static_cast<char32_t>(c32));
                break;
            }
            default:
                fail("unknown escape");
            }
        }
    }

    std::uint32_t hex4() {
        if (text_.size() - at_ < 4)
            fail("short \\u escape");
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = text_[at_++];
            v <<= 4;
            if (h >= '0' && h <= '9')
                v |= static_cast<std::uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                v |= static_cast<std::uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                v |= static_cast<std::uint32_t>(h - 'A' + 10);
            else
                fail("not a hex digit");
        }
        return v;
    }

    // Moves the cursor only on a match, so value() can try one word after another from the same
    // place.
    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }
    // The end of the text reads as a null character, which no caller accepts, so running out of
    // input fails like a wrong character.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    void expect(char c) {
        if (peek() != c)
            fail(std::string("expected ") + c);
        ++at_;
    }
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("JSON at " + std::to_string(at_) + ": " + what + " in " +
                                 std::string(text_));
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Every line of text as an object; a line that is not one object throws.
inline std::vector<JsonObject> parseJsonLines(std::string_view text) {
    // Empty text gives no objects, but a blank line throws for want of its opening brace.
    // Positions in the reader's messages count from the start of the line.
    std::vector<JsonObject> objects;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            throw std::runtime_error("JSON line without its line feed");
        JsonReader reader(text.substr(0, end));
        objects.push_back(reader.object());
        if (!reader.atEnd())
            throw std::runtime_error("more than one object on a line");
        text.remove_prefix(end + 1);
    }
    return objects;
}

} // namespace dresk::test
