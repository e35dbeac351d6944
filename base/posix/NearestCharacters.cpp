#include "base/NearestCharacters.h"

#include <climits>
#include <memory>
#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace dresk {

// Latin letters for any script, then ASCII for accented letters and typographic signs. ICU's
// transliterators are not to be shared between threads, so each thread makes its own.
std::string nearestCharacters(std::string_view lacking, const std::string& /*codePage*/) {
    thread_local std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    if (!transliterator || lacking.size() > INT32_MAX)
        return std::string();
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(lacking.data(), static_cast<int32_t>(lacking.size())));
    transliterator->transliterate(text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace dresk
