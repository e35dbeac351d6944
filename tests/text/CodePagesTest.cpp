#include "text/CodePages.h"
#include "text/Transliteration.h"

#include "support/Privet.h"
#include <clocale>

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace dresk::test {
namespace {

struct ConversionCase {
    const char* name;
    std::string text;
    std::string from;
    std::string to;
    std::optional<std::string> expected;
};

class ConvertCodePageTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConvertCodePageTest, ConvertsOrRefuses) {
    const auto& c = GetParam();
    EXPECT_EQ(convertCodePage(c.text, c.from, c.to), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertCodePageTest,
    ::testing::Values(
        ConversionCase{"Utf8ToCp866", kPrivetUtf8, "UTF-8", "CP866", kPrivetCp866},
        ConversionCase{"Cp1251ToCp866", kPrivetCp1251, "CP1251", "CP866", kPrivetCp866},
        ConversionCase{"Cp1251ToUtf8", kPrivetCp1251, "CP1251", "UTF-8", kPrivetUtf8},
        ConversionCase{"EuroToCp1251", kEuroUtf8, "UTF-8", "CP1251", std::string("\x88")},
        ConversionCase{"EmptyText", "", "UTF-8", "CP866", std::string()},
        // Kanji in a stateful code set: the closing shift back to ASCII must be written.
        ConversionCase{"StatefulTargetIsClosed", "\xE6\x97\xA5\xE6\x9C\xAC", "UTF-8", "ISO-2022-JP",
                       std::string("\x1B$BF|K\\\x1B(B")},
        ConversionCase{"EuroMissingInCp866", kEuroUtf8, "UTF-8", "CP866", std::nullopt},
        ConversionCase{"KanjiMissingInCp866", "\xE6\x97\xA5", "UTF-8", "CP866", std::nullopt},
        ConversionCase{"InvalidUtf8",
                       "a\xFF"
                       "b",
                       "UTF-8", "CP866", std::nullopt},
        ConversionCase{"TruncatedUtf8", "a\xD0", "UTF-8", "CP866", std::nullopt},
        ConversionCase{"UnknownCodeSet", "abc", "NO-SUCH-CODE-SET", "UTF-8", std::nullopt},
        // Identical code sets are not converted at all, so nothing is checked either: bytes
        // that are invalid in the code set pass unchanged, however the name is spelt.
        ConversionCase{"SameNamePassesBytes", "a\xFF\xD0", "UTF-8", "UTF-8",
                       std::string("a\xFF\xD0")},
        ConversionCase{"SameSetOtherSpelling", "a\xFF", "utf8", "UTF-8", std::string("a\xFF")}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ConvertCodePage, GrowsOutputBeyondFirstGuess) {
    // Each CP1251 "Жa" becomes nine bytes in ISO-2022-JP, far more than a per-byte guess.
    std::string input;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        input += "\xC6"
                 "a";
        expected += "\x1B$B'(\x1B(Ba";
    }
    EXPECT_EQ(convertCodePage(input, "CP1251", "ISO-2022-JP"), expected);
}

TEST(FirstUnwritableCharacter, NamesTheFirstCharacterThatCannotBeWritten) {
    struct Case {
        std::string text;
        std::string codePage;
        std::optional<std::string> expected;
    };
    const std::string han = "\xE6\x97\xA5";
    const Case cases[] = {
        {kPrivetUtf8, "CP1251", std::nullopt},
        {"", "CP866", std::nullopt},
        // After characters of two bytes, one of three: the whole of it, and no later one.
        {kPrivetUtf8 + kEuroUtf8 + " and " + han, "CP866", kEuroUtf8},
        {kPrivetUtf8 + kEuroUtf8 + han, "CP1251", han},
        // A byte of no UTF-8 character, and a character cut short, stand for themselves.
        {"ab\xFF" + kEuroUtf8, "CP1251", std::string("\xFF")},
        {"ab\xE2\x82", "CP1251", std::string("\xE2")},
        {"\xF0\x9F\x98\x80!", "ISO-8859-5", std::string("\xF0\x9F\x98\x80")},
    };
    for (const Case& c : cases) {
        const std::optional<UnwritableCharacter> found =
            firstUnwritableCharacter(c.text, c.codePage);
        EXPECT_EQ(found ? std::optional<std::string>(found->character) : std::nullopt, c.expected)
            << c.text << " in " << c.codePage;
    }
}

TEST(CodePages, ConvertsInTheNamedDirections) {
    const auto pages = CodePages::create("CP1251", "CP866");
    EXPECT_EQ(pages.ansiToOem(kPrivetCp1251), kPrivetCp866);
    EXPECT_EQ(pages.ansiToUtf8(kPrivetCp1251), kPrivetUtf8);
    EXPECT_EQ(pages.utf8ToAnsi(kPrivetUtf8), kPrivetCp1251);
    EXPECT_EQ(pages.utf8ToAnsi(kEuroUtf8 + "\xE6\x97\xA5"), std::nullopt);
}

struct CreateCase {
    const char* name;
    std::string ansi;
    std::string oem;
    std::optional<std::string> expectedAnsi; // nothing: the locale's code set
    std::optional<std::string> expectedOem;
    std::vector<std::string> problems;
};

class CodePagesCreateTest : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CodePagesCreateTest, ResolvesNames) {
    const auto& c = GetParam();
    const std::string locale = CodePages::localeCodeSet();
    std::vector<std::string> problems;
    const auto pages = CodePages::create(c.ansi, c.oem, &problems);
    EXPECT_EQ(pages.ansiName(), c.expectedAnsi.value_or(locale));
    EXPECT_EQ(pages.oemName(), c.expectedOem.value_or(locale));
    EXPECT_EQ(problems, c.problems);

    // Without a list the same names result and nothing breaks.
    const auto quiet = CodePages::create(c.ansi, c.oem);
    EXPECT_EQ(quiet.ansiName(), pages.ansiName());
    EXPECT_EQ(quiet.oemName(), pages.oemName());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodePagesCreateTest,
    ::testing::Values(
        CreateCase{"KnownNamesKept", "CP1251", "CP866", "CP1251", "CP866", {}},
        CreateCase{"EmptyMeansLocale", "", "", std::nullopt, std::nullopt, {}},
        CreateCase{
            "UnknownAnsi", "NO-SUCH-CP", "CP866", std::nullopt, "CP866", {"ansi=NO-SUCH-CP"}},
        CreateCase{"UnknownOem", "CP1251", "NOT-A-CP", "CP1251", std::nullopt, {"oem=NOT-A-CP"}},
        CreateCase{"BothUnknown", "x1", "x2", std::nullopt, std::nullopt, {"ansi=x1", "oem=x2"}},
        // Lossy suffixes would hand the processor a name that is not the file's.
        CreateCase{"LossySuffixRefused",
                   "CP1251",
                   "CP866//TRANSLIT",
                   "CP1251",
                   std::nullopt,
                   {"oem=CP866//TRANSLIT"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Switches the locale for one test and puts the previous one back.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : old_(std::setlocale(LC_ALL, nullptr)) {
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, old_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

TEST(LocaleCodeSet, PlainAsciiLocaleCountsAsUtf8) {
    ScopedLocale locale("C");
    ASSERT_TRUE(locale.ok());
    EXPECT_EQ(CodePages::localeCodeSet(), "UTF-8");

    const auto pages = CodePages::create("", "");
    EXPECT_EQ(pages.ansiName(), "UTF-8");
    EXPECT_EQ(pages.oemName(), "UTF-8");
}

TEST(LocaleCodeSet, Utf8LocaleIsReportedAsSuch) {
    ScopedLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.ok());
    EXPECT_EQ(CodePages::localeCodeSet(), "UTF-8");
}

} // namespace
} // namespace dresk::test