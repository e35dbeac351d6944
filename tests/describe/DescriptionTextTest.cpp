#include "describe/DescriptionText.h"

#include "support/CaseName.h"
#include "support/Privet.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace dresk::test {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD

struct DecodeCase {
    std::string name;
    std::string bytes;
    std::string codePage;
    std::string text;
    std::string readIn;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, ReadsTheTextInItsCodePage) {
    const DecodeCase& c = GetParam();
    const DecodedDescription decoded = decodeDescriptionText(c.bytes, c.codePage);
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.codePage, c.readIn);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTest,
    ::testing::Values(
        DecodeCase{"byte order mark means utf8 and goes", "\xEF\xBB\xBF" + kPrivetUtf8, "CP866",
                   kPrivetUtf8, "UTF-8"},
        DecodeCase{"valid utf8 beyond ascii wins over the setting", "Tool \xE2\x95\x94", "CP866",
                   "Tool \xE2\x95\x94", "UTF-8"},
        DecodeCase{"ascii keeps the setting", "Tool 1.0", "CP866", "Tool 1.0", "CP866"},
        DecodeCase{"cp866 as set", kPrivetCp866, "CP866", kPrivetUtf8, "CP866"},
        DecodeCase{"cp1251 as set", kPrivetCp1251, "CP1251", kPrivetUtf8, "CP1251"},
        // A box in CP437 on a system whose setting says UTF-8: DOS's code page, not U+FFFD.
        DecodeCase{"not utf8 under a utf8 setting", "\xC9\xCD\xBB", "UTF-8",
                   "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", "CP437"},
        // The tests run in the C locale, whose code set counts as UTF-8.
        DecodeCase{"no setting is the locale's", "\xDA\xC4", "", "\xE2\x94\x8C\xE2\x94\x80",
                   "CP437"},
        DecodeCase{"utf16 with its mark", std::string("\xFF\xFEO\x00K\x00\x1A\x04", 8), "CP866",
                   "OK\xD0\x9A", "UTF-16LE"},
        DecodeCase{"ctrl-z ends the text", "Art\r\n\x1ASAUCE00 \xEF\xBB", "CP866", "Art\r\n",
                   "CP866"},
        DecodeCase{"byte cp1251 lacks", "\xCF\x98\xCF", "CP1251",
                   "\xD0\x9F" + kReplacement + "\xD0\x9F", "CP1251"},
        DecodeCase{"broken utf8 after its mark", "\xEF\xBB\xBFok\xFF", "CP866", "ok" + kReplacement,
                   "UTF-8"}),
    caseName<DecodeCase>);

struct TextCase {
    std::string name;
    std::string text;
    std::string expected;
};

class PlainTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PlainTextTest, TakesOutTheCodesAndKeepsTheText) {
    EXPECT_EQ(plainDescriptionText(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainTextTest,
    ::testing::Values(
        TextCase{"cursor forward is blanks", "a\x1B[3Cb\x1B[Cc", "a   b c"},
        TextCase{"cursor forward is bounded", "a\x1B[99999Cb", "a" + std::string(80, ' ') + "b"},
        TextCase{"other sequences go",
                 "\x1B[1;33;44mA\x1B[0m\x1B[2J\x1B[?25h\x1B(B\x1B]0;t\x07"
                 "B",
                 "AB"},
        TextCase{"lone and unfinished escapes",
                 "a\x1B"
                 "b\x1B[12;\nc",
                 "ab\nc"},
        TextCase{"pcboard colours", "@X0FHel@X1elo @X", "Hello @X"},
        TextCase{"pcboard macros", "@CLS@Title@PAUSE@", "Title"},
        TextCase{"wildcat colours", "@0F@Bright@07@ text", "Bright text"},
        TextCase{"e-mail stays", "sysop@xbbs.org or @Xmas", "sysop@xbbs.org or @Xmas"},
        TextCase{"pipe codes", "|15Hello|07 |23world", "Hello world"},
        TextCase{"versions and numbers after a pipe stay", "v|1.0 |2001 |10,5 |24 |3",
                 "v|1.0 |2001 |10,5 |24 |3"},
        TextCase{"ctrl-a codes", "\x01hHigh\x01n normal\x01", "High normal"},
        TextCase{"colour codes that lost their escape", "[1;33mTitle[0m [1] [a]", "Title [1] [a]"},
        TextCase{"line breaks and tabs", "a\r\nb\rc\n\tx\ty", "a\nb\nc\n        x       y"},
        TextCase{"control characters",
                 "a\x07\x7F"
                 "b\xC2\x85"
                 "c",
                 "abc"}),
    caseName<TextCase>);

class DescriptionLineTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DescriptionLineTest, GivesOneCleanLine) {
    EXPECT_EQ(descriptionLine(GetParam().text), GetParam().expected);
}

// Box drawing and blocks written out, as CP437 decodes them.
const std::string kH = "\xE2\x95\x90";      // ═
const std::string kV = "\xE2\x95\x91";      // ║
const std::string kTL = "\xE2\x95\x94";     // ╔
const std::string kTR = "\xE2\x95\x97";     // ╗
const std::string kBlock = "\xE2\x96\x88";  // █
const std::string kShade = "\xE2\x96\x93";  // ▓
const std::string kSquare = "\xE2\x96\xA0"; // ■

std::string times(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionLineTest,
    ::testing::Values(
        TextCase{"boxed text",
                 kTL + times(kH, 20) + kTR + "\r\n" + kV + "   Foo Tool v1.0    " + kV + "\r\n" +
                     kV + " (c) 1996 by Bar    " + kV + "\r\n",
                 "Foo Tool v1.0 (c) 1996 by Bar"},
        TextCase{"centred lines lose their blanks", "      Centred   title\n\n    second line  ",
                 "Centred title second line"},
        TextCase{"cursor forward keeps words apart", "\x1B[1mFoo\x1B[5CTool\x1B[0m", "Foo Tool"},
        TextCase{"colour codes inside a word", "Hel@X0Flo wor|15ld", "Hello world"},
        TextCase{"rules", "Tool v2\n----------\n==========\n__________\nDoes things",
                 "Tool v2 Does things"},
        TextCase{"patterns of two signs", "-=-=- Tool -=-=-\n.:.:.:. by me *~*~*", "Tool by me"},
        TextCase{"leaders", "Type ....... : Demo", "Type : Demo"},
        TextCase{"an ellipsis ending a word stays", "More to come...", "More to come..."},
        TextCase{"decoration glued to a title", "-=[Foo Tool]=- <<v2>>", "Foo Tool v2"},
        TextCase{"bullets", kSquare + " fast\n" + kSquare + " small", "fast small"},
        TextCase{"block title", kShade + kBlock + " Foo Tool " + kBlock + kShade, "Foo Tool"},
        TextCase{"pure block art", times(kBlock + kShade + " ", 40) + "\n" + times(kShade, 30), ""},
        TextCase{"art with only its artist's tag", times(times(kBlock, 30) + "\n", 3) + "lb!", ""},
        TextCase{"letters used as pixels", "  OOO  OOOO  OOOO\n OO   OOOO    OO\nReal text here",
                 "Real text here"},
        TextCase{"spaced-out banner", "R E L E A S E\nT H E  G A M E\nThe game itself",
                 "The game itself"},
        TextCase{"mostly signs", "<04 21> ___/ /____\\neo /___\\ [XX/09]\nFoo", "Foo"},
        TextCase{"ascii frame", "+------+\n| Foo  |\n| Tool |\n+------+", "Foo Tool"},
        TextCase{"signs that mean something stay",
                 "Converts A -> B in C++ (c) 1996, v1.0 & more :)",
                 "Converts A -> B in C++ (c) 1996, v1.0 & more :)"},
        TextCase{"cyrillic", kPrivetUtf8 + "   " + kPrivetUtf8, kPrivetUtf8 + " " + kPrivetUtf8},
        TextCase{"replacement characters", "ok" + kReplacement + kReplacement + "go", "ok go"},
        TextCase{"nothing", "\x1B[0m\r\n \r\n\x1B[2J", ""}),
    caseName<TextCase>);

struct LengthCase {
    std::string name;
    std::string text;
    std::size_t maxLength;
    std::string expected;
};

class LengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(LengthTest, CutsAtAWordAndSaysSo) {
    const LengthCase& c = GetParam();
    EXPECT_EQ(descriptionLine(c.text, c.maxLength), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LengthTest,
    ::testing::Values(
        LengthCase{"fits", "one two three", 13, "one two three"},
        LengthCase{"cut at a word", "one two three", 12, "one two..."},
        LengthCase{"the mark fits in the limit", "one two three four", 10, "one two..."},
        LengthCase{"punctuation before the cut goes", "one, two three", 10, "one..."},
        LengthCase{"one long word is cut inside", "abcdefghijklmnop", 8, "abcde..."},
        LengthCase{"characters, not bytes", kPrivetUtf8 + " " + kPrivetUtf8, 9,
                   kPrivetUtf8 + "..."},
        LengthCase{"no room for the mark", "abcdef", 2, "ab"},
        LengthCase{"zero is no limit", times("word ", 80), 0, times("word ", 80).substr(0, 399)},
        LengthCase{"later lines are cut too", "first line\nsecond line\nthird", 20,
                   "first line second..."}),
    caseName<LengthCase>);

TEST(DescriptionLine, DefaultLengthIsTheSysopsDefault) {
    std::string words;
    for (int i = 0; i < 100; ++i) {
        words += "word ";
    }
    const std::string line = descriptionLine(words);
    EXPECT_LE(line.size(), kDefaultDescriptionLength);
    EXPECT_GE(line.size(), kDefaultDescriptionLength - 5);
    EXPECT_TRUE(line.ends_with("word..."));
}

// Random bytes, heavy in what the cleaner must deal with: line breaks, blanks, escapes, codes,
// signs of fillers and bytes of the upper half, in every code page a description comes in.
TEST(CleanDescriptionText, AnyBytesGiveOneCleanShortLine) {
    const char pieces[] = {'\r',   '\n',   ' ',    '\t',   '\x1B', '[', '1', 'C',    'm',    '\x1A',
                           '\x01', '@',    'X',    '|',    '-',    '=', '.', ':',    '\x7F', '\xC2',
                           '\x85', '\xFF', '\xC9', '\xE2', '\xDB', 'a', 'Z', '\xEF', '\xBB'};
    std::mt19937 random(20240611);
    const std::string pages[] = {"CP866", "UTF-8", "CP1251", "KOI8-R", "CP437"};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(random() % 60, '\0');
        for (char& ch : bytes) {
            ch = random() % 2 ? pieces[random() % sizeof pieces] : static_cast<char>(random());
        }
        const std::string& page = pages[round % 5];
        const std::size_t limit = 10 + random() % 50;
        const std::string text = cleanDescriptionText(bytes, page, limit);
        SCOPED_TRACE("round " + std::to_string(round) + " in " + page);
        ASSERT_TRUE(isValidUtf8(text));
        std::size_t characters = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            ASSERT_FALSE(c < 0x20 || c == 0x7F);
            ASSERT_FALSE(text.compare(i, 2, "  ") == 0);
            characters += (c & 0xC0) != 0x80 ? 1 : 0;
        }
        ASSERT_LE(characters, limit);
        ASSERT_EQ(text.find("\x1B"), std::string::npos);
        if (!text.empty()) {
            ASSERT_NE(text.front(), ' ');
            ASSERT_NE(text.back(), ' ');
        }
    }
}

} // namespace
} // namespace dresk::test
