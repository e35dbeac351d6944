#include "describe/DescriptionText.h"

#include "hatch/CodePages.h"
#include "support/CaseName.h"
#include "support/Privet.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace dresk::test {
namespace {

// Box-drawing characters in UTF-8, written out rather than taken from a converter.
const std::string kTopLeft = "\xE2\x95\x94";     // CP866 0xC9
const std::string kDouble = "\xE2\x95\x90";      // CP866 0xCD
const std::string kTopRight = "\xE2\x95\x97";    // CP866 0xBB
const std::string kVertical = "\xE2\x95\x91";    // CP866 0xBA
const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD

struct CleanCase {
    std::string name;
    std::string bytes;
    std::string codePage;
    std::string expected;
};

class CleanDescriptionTextTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanDescriptionTextTest, GivesOneCleanLine) {
    const CleanCase& c = GetParam();
    EXPECT_EQ(cleanDescriptionText(c.bytes, c.codePage), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CleanDescriptionTextTest,
    ::testing::Values(
        CleanCase{"cp866 art in ANSI colours",
                  "\x1B[1;33;44m\xC9\xCD\xCD\xBB\x1B[0m\r\n"
                  "\xBA " +
                      kPrivetCp866 + " \xBA\r\n",
                  "CP866",
                  kTopLeft + kDouble + kDouble + kTopRight + " " + kVertical + " " + kPrivetUtf8 +
                      " " + kVertical},
        CleanCase{"lines trimmed, empty ones dropped", "  one  \r\n\r\n   \r\n\ttwo\t\n", "CP866",
                  "one two"},
        CleanCase{"blanks inside a line kept", "v1.0     (c) 1996", "CP866", "v1.0     (c) 1996"},
        CleanCase{"lone CR ends a line", "one\rtwo", "CP866", "one two"},
        CleanCase{"lone ESC and an unfinished sequence",
                  "a\x1B"
                  "b\x1B[12;\nc",
                  "CP866", "ab c"},
        CleanCase{"private sequence with its final byte", "x\x1B[?25hy", "CP866", "xy"},
        CleanCase{"control characters",
                  "a\x01\x07\x08"
                  "b\x7F",
                  "CP866", "ab"},
        CleanCase{"Ctrl-Z ends the text",
                  "Art\r\n\x1A"
                  "SAUCE00 Title",
                  "CP866", "Art"},
        CleanCase{"no-break spaces at the ends", "\xFF\xFF Title \xFF", "CP866", "Title"},
        CleanCase{"only art codes and blanks", "\x1B[0m\r\n \r\n\x1B[2J", "CP866", ""},
        CleanCase{"cp1251", kPrivetCp1251, "CP1251", kPrivetUtf8},
        CleanCase{"byte cp1251 lacks", "\xCF\x98", "CP1251", "\xD0\x9F" + kReplacement},
        CleanCase{"utf8 under another spelling", kPrivetUtf8, "utf8", kPrivetUtf8},
        // The tests run in the C locale, whose code set counts as UTF-8.
        CleanCase{"no code page means the locale's", kPrivetUtf8 + "\xFF", "",
                  kPrivetUtf8 + kReplacement},
        CleanCase{"invalid utf8", "ok\xFF\xC3", "UTF-8", "ok" + kReplacement + kReplacement},
        CleanCase{"utf8 surrogate", "a\xED\xA0\x80", "UTF-8",
                  "a" + kReplacement + kReplacement + kReplacement},
        CleanCase{"C1 control",
                  "a\x85"
                  "b",
                  "ISO-8859-1", "ab"},
        CleanCase{"unknown code page keeps ASCII", "abc\xC0", "NO-SUCH-CODE-PAGE",
                  "abc" + kReplacement}),
    caseName<CleanCase>);

bool isValidUtf8(const std::string& text) {
    return convertCodePage(text, "UTF-8", "UTF-16LE").has_value();
}

// Random bytes, heavy in what the cleaner must deal with: line breaks, blanks, escapes,
// control characters and bytes of the upper half.
TEST(CleanDescriptionText, AnyBytesGiveCleanUtf8ThatCleansToItself) {
    const char pieces[] = {'\r', '\n',   ' ',    '\t',   '\x1B', '[',    '1',
                           'm',  '\x1A', '\x04', '\0',   'a',    'Z',    ';',
                           '|',  '\x7F', '\xC2', '\x85', '\xFF', '\xC9', '\xE2'};
    std::mt19937 random(20240611);
    const std::string pages[] = {"CP866", "UTF-8", "CP1251", "KOI8-R"};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(random() % 40, '\0');
        for (char& ch : bytes) {
            ch = random() % 2 ? pieces[random() % sizeof pieces] : static_cast<char>(random());
        }
        const std::string& page = pages[round % 4];
        const std::string text = cleanDescriptionText(bytes, page);
        SCOPED_TRACE("round " + std::to_string(round) + " in " + page);
        ASSERT_TRUE(isValidUtf8(text));
        for (char ch : text) {
            ASSERT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == '\x7F');
        }
        if (!text.empty()) {
            ASSERT_NE(text.front(), ' ');
            ASSERT_NE(text.back(), ' ');
        }
        ASSERT_EQ(cleanDescriptionText(text, "UTF-8"), text);
    }
}

} // namespace
} // namespace dresk::test