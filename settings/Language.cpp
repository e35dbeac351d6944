/*
 * Trims blanks from a configured name and matches the rest against the known languages.
 */
#include "settings/Language.h"

#include "base/Ascii.h"

namespace dresk {

std::optional<Language> languageNamed(std::string_view value) {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
    // The empty test comes first because a value of blanks alone shrinks to nothing, where front()
    // would be undefined.
    while (!value.empty() && blank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && blank(value.back()))
        value.remove_suffix(1);
    const auto is = [&](std::string_view name) { return equalsIgnoringAsciiCase(value, name); };
    if (is("ru"))
        return Language::Russian;
    if (is("en"))
        return Language::English;
    return std::nullopt;
}

} // namespace dresk
