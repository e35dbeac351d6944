#include "text/Transliteration.h"

#include "base/CodePageConverter.h"
#include "base/NearestCharacters.h"
#include "text/CodePages.h"
#include "text/Utf8.h"

#include <cstdint>
#include <unordered_map>

namespace dresk {

namespace {

// A character as the reader gives it: a code point, or -1 for a byte that starts no valid
// UTF-8 sequence.
using Character = std::int32_t;

// Which characters a code page holds, asked of the converter one character at a time and
// remembered.
class CodePageRepertoire {
public:
    explicit CodePageRepertoire(const std::string& to)
        : anything_(sameCodeSet(to, "UTF-8")), converter_("UTF-8", to) {}

    bool valid() const { return anything_ || converter_.valid(); }

    bool holds(Character c, std::string_view character) {
        if (anything_) {
            return true;
        }
        const auto known = held_.find(c);
        if (known != held_.end()) {
            return known->second;
        }
        const bool held = converter_.convert(character).has_value();
        held_.emplace(c, held);
        return held;
    }

private:
    bool anything_;
    CodePageConverter converter_;
    std::unordered_map<Character, bool> held_;
};

// One UTF-8 character at a time; a byte that starts no valid sequence is read alone, as -1.
class Utf8Reader {
public:
    explicit Utf8Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return offset_ >= text_.size(); }
    std::size_t offset() const { return offset_; }
    void rewind(std::size_t offset) { offset_ = offset; }

    Character next(std::string_view& character) {
        const Utf8Character c = readUtf8(text_, offset_);
        character = text_.substr(offset_, c.length);
        offset_ += c.length;
        return c.valid ? static_cast<Character>(c.codePoint) : -1;
    }

private:
    std::string_view text_;
    std::size_t offset_ = 0;
};

} // namespace

std::optional<AdaptedText> adaptToCodePage(std::string_view utf8, const std::string& to) {
    CodePageRepertoire page(to);
    if (!page.valid()) {
        return std::nullopt;
    }
    std::string kept; // in UTF-8 until the end, so that a stateful page is written in one go
    bool adapted = false;
    Utf8Reader reader(utf8);
    std::string_view character;
    while (!reader.atEnd()) {
        const Character c = reader.next(character);
        if (c < 0) {
            adapted = true;
            continue;
        }
        if (page.holds(c, character)) {
            kept.append(character);
            continue;
        }
        // The whole run the page lacks goes to the transliterator at once: some scripts
        // transliterate a letter by what follows it.
        adapted = true;
        std::string lacking(character);
        while (!reader.atEnd()) {
            const std::size_t before = reader.offset();
            const Character following = reader.next(character);
            if (following >= 0 && page.holds(following, character)) {
                reader.rewind(before);
                break;
            }
            if (following >= 0) {
                lacking.append(character);
            }
        }
        const std::string nearest = nearestCharacters(lacking, to);
        Utf8Reader standIns(nearest);
        while (!standIns.atEnd()) {
            const Character l = standIns.next(character);
            if (l >= 0 && page.holds(l, character)) {
                kept.append(character);
            }
        }
    }
    auto bytes = convertCodePage(kept, "UTF-8", to);
    if (!bytes) {
        return std::nullopt;
    }
    return AdaptedText{std::move(*bytes), adapted};
}

std::optional<UnwritableCharacter> firstUnwritableCharacter(std::string_view utf8,
                                                            const std::string& to) {
    CodePageRepertoire page(to);
    if (!page.valid()) {
        return std::nullopt;
    }
    Utf8Reader reader(utf8);
    std::string_view character;
    while (!reader.atEnd()) {
        const std::size_t offset = reader.offset();
        const Character c = reader.next(character);
        if (c < 0 || !page.holds(c, character)) {
            return UnwritableCharacter{offset, std::string(character)};
        }
    }
    return std::nullopt;
}

} // namespace dresk
