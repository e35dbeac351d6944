#include "text/Transliteration.h"

#include "base/Platform.h"
#include "support/CaseName.h"
#include "support/Privet.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace dresk::test {
namespace {

struct AdaptCase {
    std::string name;
    std::string utf8;
    std::string to;
    std::string expected; // bytes in the target
    // True as soon as one character is replaced or dropped, false when the page holds the whole
    // text.
    bool adapted;
    // Where Windows' best fit gives other stand-ins than ICU's transliteration (see
    // base/NearestCharacters.h): the bytes there.
    std::optional<std::string> onWindows = std::nullopt;
};

class AdaptToCodePageTest : public ::testing::TestWithParam<AdaptCase> {};

// The tests run in the C locale, as CI does: the stand-ins must not depend on a locale.
TEST_P(AdaptToCodePageTest, WritesTheNearestCharacters) {
    const AdaptCase& c = GetParam();
    const auto result = adaptToCodePage(c.utf8, c.to);
    // An assertion that ends the test here, since the lines below dereference the result.
    ASSERT_TRUE(result.has_value());
    // A case without bytes of its own for Windows expects the same there as elsewhere.
    EXPECT_EQ(result->bytes, platform::kWindows ? c.onWindows.value_or(c.expected) : c.expected);
    EXPECT_EQ(result->adapted, c.adapted);
}

// In the first case "é", the em dash and "½" have bytes in CP1252, 0xE9, 0x97 and 0xBD, so nothing
// is adapted. With "Straße" in CP866 the "ß" becomes "ss", or vanishes on Windows, and the flag is
// true either way. Of the invalid bytes, 0xC3 opens a two-byte character that "z" cannot complete:
// the lead is dropped and "z" stays. gtest wants the names that caseName returns to be unique and
// made of ASCII letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdaptToCodePageTest,
    ::testing::Values(
        AdaptCase{"what the page holds stays", "Caf\xC3\xA9 \xE2\x80\x94 1\xC2\xBD", "CP1252",
                  "Caf\xE9 \x97 1\xBD", false},
        AdaptCase{"plain text is not adapted", "Tool " + kPrivetUtf8, "CP1251",
                  "Tool " + kPrivetCp1251, false},
        AdaptCase{"accents dropped where the page lacks them",
                  "Caf\xC3\xA9 na\xC3\xAFve \xC3\x85ngstr\xC3\xB6m", "CP1251",
                  "Cafe naive Angstrom", true},
        AdaptCase{"sharp s",
                  "Stra\xC3\x9F"
                  "e",
                  "CP866", "Strasse", true, "Strae"}, // no best fit for "ß" in CP866
        AdaptCase{"dashes and quotes as ASCII",
                  "\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x80\x94 it\xE2\x80\x99s 1\xE2\x80\x93"
                  "2",
                  "CP866", "\"Quoted\" - it's 1-2", true},
        AdaptCase{"ellipsis as three dots", "More\xE2\x80\xA6", "ISO-8859-5", "More...", true,
                  "More."},
        AdaptCase{"cyrillic kept where the page has it", kPrivetUtf8, "CP866", kPrivetCp866, false},
        AdaptCase{"cyrillic in latin letters where it has not",
                  kPrivetUtf8 + ", \xD0\xBC\xD0\xB8\xD1\x80", "CP1252", "Privet, mir", true,
                  ", "}, // Windows has no best fit from Cyrillic to Latin
        AdaptCase{"box drawing without a stand-in is dropped",
                  "\xE2\x95\x94\xE2\x95\x90 Box \xE2\x96\x88", "CP1251", " Box ", true,
                  "= Box -"}, // "╔" has "г" as best fit, which is no stand-in
        AdaptCase{"box drawing where the page has it", "\xE2\x95\x94\xE2\x95\x90", "CP866",
                  "\xC9\xCD", false},
        AdaptCase{"euro where cp1251 has it", "5 \xE2\x82\xAC", "CP1251", "5 \x88", false},
        AdaptCase{"a sign without a stand-in dropped", "a\xF0\x9F\x98\x80z", "CP1251", "az", true},
        AdaptCase{"invalid bytes dropped", "a\xFF\xC3z", "CP1251", "az", true},
        AdaptCase{"utf8 target keeps everything valid", "\xE2\x95\x94 " + kPrivetUtf8, "utf8",
                  "\xE2\x95\x94 " + kPrivetUtf8, false},
        AdaptCase{"empty text", "", "CP1251", "", false}),
    caseName<AdaptCase>);

TEST(AdaptToCodePage, StatefulTargetWrittenInOneGo) {
    if (platform::kWindows)
        GTEST_SKIP() << "no stateful code sets on Windows";
    const auto result = adaptToCodePage("\xE6\x97\xA5 \xC3\xA9", "ISO-2022-JP");
    ASSERT_TRUE(result.has_value());
    // The kanji is the pair "F|" between the shift into JIS X 0208 and the shift back to ASCII.
    // The blank and the "e" that stands in for "é" follow in ASCII, with no further shift.
    EXPECT_EQ(result->bytes, "\x1B$BF|\x1B(B e");
    EXPECT_TRUE(result->adapted);
}

// Nothing at all is returned here, unlike for an empty text, which gives a result with empty
// bytes.
TEST(AdaptToCodePage, UnknownCodePageGivesNothing) {
    EXPECT_EQ(adaptToCodePage("abc", "NO-SUCH-CODE-PAGE"), std::nullopt);
}

struct UnwritableCase {
    std::string name;
    std::string utf8;
    std::string to;
    // Counted in bytes of the UTF-8 text, not in characters; nothing when no character is to be
    // reported.
    std::optional<std::size_t> offset;
    // The whole UTF-8 sequence of the character, or the single byte where it is invalid. Not
    // looked at when there is no offset.
    std::string character;
};

class FirstUnwritableTest : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(FirstUnwritableTest, NamesTheFirstCharacterThePageLacks) {
    const UnwritableCase& c = GetParam();
    const auto found = firstUnwritableCharacter(c.utf8, c.to);
    // Covers two situations: the page can write the whole text, or the page is unknown. The caller
    // cannot tell them apart by this result.
    if (!c.offset) {
        EXPECT_EQ(found, std::nullopt);
        return;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->offset, *c.offset);
    EXPECT_EQ(found->character, c.character);
}

// In "ok é╔" both last characters are missing from CP1251, and the first of them starts after the
// three bytes of "ok ". In the case after Cyrillic, six letters of two bytes each put the euro at
// offset 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstUnwritableTest,
    ::testing::Values(
        UnwritableCase{"all written", kPrivetUtf8 + " 1.0", "CP1251", std::nullopt, ""},
        UnwritableCase{"first of two", "ok \xC3\xA9\xE2\x95\x94", "CP1251", 3, "\xC3\xA9"},
        UnwritableCase{"after cyrillic", kPrivetUtf8 + "\xE2\x82\xAC", "CP866", 12, kEuroUtf8},
        UnwritableCase{"invalid byte", "ab\xFF", "CP1251", 2, "\xFF"},
        UnwritableCase{"utf8 holds it all", "\xE6\x97\xA5", "UTF-8", std::nullopt, ""},
        UnwritableCase{"unknown code page", "abc", "NO-SUCH-CODE-PAGE", std::nullopt, ""}),
    caseName<UnwritableCase>);

} // namespace
} // namespace dresk::test
