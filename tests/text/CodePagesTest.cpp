#include "text/CodePages.h"
#include "text/Transliteration.h"

#include "base/Platform.h"
#include "base/SystemLocale.h"
#include "support/Privet.h"
#include <clocale>

#include <algorithm>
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
        ConversionCase{"EuroMissingInCp866", kEuroUtf8, "UTF-8", "CP866", std::nullopt},
        ConversionCase{"KanjiMissingInCp866", "\xE6\x97\xA5", "UTF-8", "CP866", std::nullopt},
        ConversionCase{"InvalidUtf8",
                       "a\xFF"
                       "b",
                       "UTF-8", "CP866", std::nullopt},
        ConversionCase{"TruncatedUtf8", "a\xD0", "UTF-8", "CP866", std::nullopt},
        ConversionCase{"Utf8Surrogate", "\xED\xA0\x80", "UTF-8", "CP1251", std::nullopt},
        ConversionCase{"OverlongUtf8", "\xC0\xAF", "UTF-8", "CP1251", std::nullopt},
        // The names dresk.ini and the settings dialog use, in their other spellings.
        ConversionCase{"Ibm866", kPrivetCp1251, "WINDOWS-1251", "IBM866", kPrivetCp866},
        ConversionCase{"LowerCaseNames", kPrivetCp866, "cp866", "utf8", kPrivetUtf8},
        // A byte the page leaves undefined is no character, though some systems' tables
        // give it a C1 control; and such a control has no place in the page either. In
        // ISO 8859 those controls are characters.
        ConversionCase{"UndefinedInCp1251", "a\x98", "CP1251", "UTF-8", std::nullopt},
        ConversionCase{"UndefinedInCp1252", "\x81", "CP1252", "UTF-8", std::nullopt},
        ConversionCase{"C1ControlNotInCp1251", "\xC2\x98", "UTF-8", "CP1251", std::nullopt},
        ConversionCase{"C1ControlInLatin1", "\x98", "ISO-8859-1", "UTF-8", std::string("\xC2\x98")},
        // KOI8-U has box drawing at 0xAE and 0xBE, not the Belarusian short u of KOI8-RU.
        ConversionCase{"Koi8uBoxDrawing", "\xAE\xBE", "KOI8-U", "UTF-8",
                       std::string("\xE2\x95\x9D\xE2\x95\xAC")},
        // The byte order marks of descriptions name UTF-16.
        ConversionCase{"Utf16LittleEndian", std::string("O\0\x1A\x04", 4), "UTF-16LE", "UTF-8",
                       std::string("O\xD0\x9A")},
        ConversionCase{"Utf16BigEndian", std::string("\0O\xD8\x3D\xDE\x00", 6), "UTF-16BE", "UTF-8",
                       std::string("O\xF0\x9F\x98\x80")},
        ConversionCase{"Utf16LoneSurrogate", std::string("\x00\xDC", 2), "UTF-16LE", "UTF-8",
                       std::nullopt},
        ConversionCase{"Utf16CutShort", std::string("O\0K", 3), "UTF-16LE", "UTF-8", std::nullopt},
        ConversionCase{"Koi8uHasNoShortU", "\xD1\x9E", "UTF-8", "KOI8-U", std::nullopt},
        ConversionCase{"UnknownCodeSet", "abc", "NO-SUCH-CODE-SET", "UTF-8", std::nullopt},
        // Identical code sets are not converted at all, so nothing is checked either: bytes
        // that are invalid in the code set pass unchanged, however the name is spelt.
        ConversionCase{"SameNamePassesBytes", "a\xFF\xD0", "UTF-8", "UTF-8",
                       std::string("a\xFF\xD0")},
        ConversionCase{"SameSetOtherSpelling", "a\xFF", "utf8", "UTF-8", std::string("a\xFF")}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Every byte of the pages offered in the settings stands for one character or is refused,
// and every character is written back as the byte it came from: no look-alike is read or
// written on any system.
TEST(ConvertCodePage, EachByteOfTheOfferedPagesIsOneCharacter) {
    struct Page {
        const char* name;
        std::string undefined; // the bytes the page leaves undefined
    };
    for (const Page& page : {
             Page{"CP866", ""},
             Page{"CP1251", "\x98"},
             Page{"CP437", ""},
             Page{"KOI8-R", ""},
             Page{"KOI8-U", ""},
             Page{"CP850", ""},
             Page{"CP852", ""},
             Page{"CP1250", "\x81\x83\x88\x90\x98"},
             Page{"CP1252", "\x81\x8D\x8F\x90\x9D"},
             Page{"ISO-8859-1", ""},
             Page{"ISO-8859-5", ""},
         }) {
        SCOPED_TRACE(page.name);
        std::string refused;
        std::vector<std::string> characters;
        for (int value = 0; value < 0x100; ++value) {
            const std::string byte(1, static_cast<char>(value));
            const std::optional<std::string> utf8 = convertCodePage(byte, page.name, "UTF-8");
            if (!utf8) {
                refused += byte;
                continue;
            }
            EXPECT_EQ(convertCodePage(*utf8, "UTF-8", page.name), byte) << std::hex << value;
            characters.push_back(*utf8);
        }
        EXPECT_EQ(refused, page.undefined);
        std::sort(characters.begin(), characters.end());
        EXPECT_EQ(std::adjacent_find(characters.begin(), characters.end()), characters.end());
    }
}

// A stateful code set: conversions into it end with the shift back. Windows converts such
// code sets only without checks, so the program takes none there.
TEST(ConvertCodePage, StatefulTargetIsClosed) {
    if (platform::kWindows) {
        EXPECT_FALSE(isKnownCodePage("ISO-2022-JP"));
        GTEST_SKIP() << "no stateful code sets on Windows";
    }
    // Kanji: the closing shift back to ASCII must be written.
    EXPECT_EQ(convertCodePage("\xE6\x97\xA5\xE6\x9C\xAC", "UTF-8", "ISO-2022-JP"),
              std::string("\x1B$BF|K\\\x1B(B"));
}

TEST(ConvertCodePage, GrowsOutputBeyondFirstGuess) {
    if (platform::kWindows)
        GTEST_SKIP() << "no stateful code sets on Windows";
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
    std::optional<std::string> expectedAnsi; // nothing: the system's "ANSI" page
    std::optional<std::string> expectedOem;  // nothing: the system's "OEM" page
    std::vector<std::string> problems;
};

class CodePagesCreateTest : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CodePagesCreateTest, ResolvesNames) {
    const auto& c = GetParam();
    std::vector<std::string> problems;
    const auto pages = CodePages::create(c.ansi, c.oem, &problems);
    EXPECT_EQ(pages.ansiName(), c.expectedAnsi.value_or(systemAnsiCodeSet()));
    EXPECT_EQ(pages.oemName(), c.expectedOem.value_or(systemOemCodeSet()));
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

    // Without names, texts are in the system's pages: on POSIX systems the locale's code set,
    // on Windows its "ANSI" and "OEM" pages, which must be pages the program converts.
    const auto pages = CodePages::create("", "");
    if (platform::kWindows) {
        EXPECT_TRUE(isKnownCodePage(pages.ansiName())) << pages.ansiName();
        EXPECT_TRUE(isKnownCodePage(pages.oemName())) << pages.oemName();
        EXPECT_EQ(pages.ansiName(), systemAnsiCodeSet());
        EXPECT_EQ(pages.oemName(), systemOemCodeSet());
    } else {
        EXPECT_EQ(pages.ansiName(), "UTF-8");
        EXPECT_EQ(pages.oemName(), "UTF-8");
    }
}

TEST(LocaleCodeSet, Utf8LocaleIsReportedAsSuch) {
    if (platform::kWindows)
        GTEST_SKIP() << "file names are UTF-8 on Windows whatever the locale";
    ScopedLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.ok());
    EXPECT_EQ(CodePages::localeCodeSet(), "UTF-8");
}

} // namespace
} // namespace dresk::test