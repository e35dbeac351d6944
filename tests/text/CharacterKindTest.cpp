#include "base/CharacterKind.h"

#include "base/Platform.h"

#include <gtest/gtest.h>
#include <optional>

namespace dresk::test {
namespace {

// What descriptions are cleaned by: letters of every script with their marks, numbers, blanks
// that are no spaces, and signs.
TEST(CharacterKind, TellsLettersNumbersBlanksAndSigns) {
    struct Case {
        char32_t character;
        CharacterKind kind;
        // Where Windows' tables, which have no general categories, see it otherwise.
        std::optional<CharacterKind> onWindows = std::nullopt;
    };
    using enum CharacterKind;
    for (const Case c : {
             Case{U'a', Letter},
             Case{U'Ж', Letter},
             Case{U'日', Letter},
             Case{U'\u0301', Letter}, // combining acute accent
             Case{U'\U00010400', Letter},
             Case{U'7', Number},
             Case{U'\u0663', Number}, // Arabic-Indic three
             Case{U'²', Number},
             Case{U'\U0001D7D8', Number}, // mathematical double-struck zero
             Case{U'½', Number},
             Case{U'\u216B', Number},             // Roman numeral twelve
             Case{U'\U00010E60', Number, Letter}, // Rumi digit one, a historic numeral
             Case{U' ', Blank},
             Case{U'\u00A0', Blank},
             Case{U'\t', Blank},
             Case{U'\u200B', Blank}, // zero width space
             Case{U'\uFEFF', Blank},
             Case{U'\u2003', Blank}, // em space
             Case{U'-', Other},
             Case{U'€', Other},
             Case{U'★', Other},
             Case{U'\uE000', Other},
             Case{U'\U0001F600', Other},
             Case{char32_t{0x110041}, Other}, // no character at all
         }) {
        const CharacterKind expected = platform::kWindows ? c.onWindows.value_or(c.kind) : c.kind;
        EXPECT_EQ(characterKind(c.character), expected) << std::hex << unsigned(c.character);
    }
}

} // namespace
} // namespace dresk::test
