#include "text/Transliteration.h"

#include "text/CodePages.h"
#include "text/IconvHandle.h"
#include "text/Utf8.h"

#include <cerrno>
#include <climits>
#include <memory>
#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unordered_map>

namespace dresk {

namespace {

// Which characters a code page holds, asked of iconv one character at a time and remembered.
class CodePageRepertoire {
public:
    explicit CodePageRepertoire(const std::string& to)
        : anything_(sameCodeSet(to, "UTF-8")), handle_(to, "UTF-8") {}

    bool valid() const { return anything_ || handle_.valid(); }

    bool holds(UChar32 c, std::string_view character) {
        if (anything_) {
            return true;
        }
        const auto known = held_.find(c);
        if (known != held_.end()) {
            return known->second;
        }
        const bool held = convertsExactly(character);
        held_.emplace(c, held);
        return held;
    }

private:
    bool convertsExactly(std::string_view character) {
        iconv(handle_.get(), nullptr, nullptr, nullptr, nullptr);
        char buffer[64];
        char* in = const_cast<char*>(character.data());
        std::size_t inLeft = character.size();
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        // A positive count means iconv wrote a look-alike of its own choosing; that is no
        // character the page holds.
        if (iconv(handle_.get(), &in, &inLeft, &out, &outLeft) != 0 || inLeft != 0) {
            return false;
        }
        return iconv(handle_.get(), nullptr, nullptr, &out, &outLeft) == 0;
    }

    bool anything_;
    IconvHandle handle_;
    std::unordered_map<UChar32, bool> held_;
};

// One UTF-8 character at a time; a byte that starts no valid sequence is read alone, as -1.
class Utf8Reader {
public:
    explicit Utf8Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return offset_ >= text_.size(); }
    std::size_t offset() const { return offset_; }
    void rewind(std::size_t offset) { offset_ = offset; }

    UChar32 next(std::string_view& character) {
        const Utf8Character c = readUtf8(text_, offset_);
        character = text_.substr(offset_, c.length);
        offset_ += c.length;
        return c.valid ? static_cast<UChar32>(c.codePoint) : -1;
    }

private:
    std::string_view text_;
    std::size_t offset_ = 0;
};

// Latin letters for any script, then ASCII for accented letters and typographic signs. ICU's
// transliterators are not to be shared between threads, so each thread makes its own.
std::string toLatinAscii(std::string_view utf8) {
    thread_local std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    if (!transliterator || utf8.size() > INT32_MAX) {
        return std::string();
    }
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    transliterator->transliterate(text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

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
        const UChar32 c = reader.next(character);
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
            const UChar32 following = reader.next(character);
            if (following >= 0 && page.holds(following, character)) {
                reader.rewind(before);
                break;
            }
            if (following >= 0) {
                lacking.append(character);
            }
        }
        const std::string latin = toLatinAscii(lacking);
        Utf8Reader standIns(latin);
        while (!standIns.atEnd()) {
            const UChar32 l = standIns.next(character);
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
        const UChar32 c = reader.next(character);
        if (c < 0 || !page.holds(c, character)) {
            return UnwritableCharacter{offset, std::string(character)};
        }
    }
    return std::nullopt;
}

} // namespace dresk
