/*
 * Checks reading, repairing and writing of UTF-8, above all what becomes of bytes that are no
 * valid text. The table runs each byte string through decodeUtf8 in both its modes, repairUtf8 and
 * isValidUtf8, whose answers must agree with one another. The remaining tests write characters and
 * read them back, including the values that undecodableByte gives, which lie beyond the last
 * Unicode character.
 */
#include "text/Utf8.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <string>

namespace dresk::test {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// Bytes as the one reader reads them: the characters kept (undecodable bytes as themselves),
// and the text repaired for showing.
struct ReadCase {
    const char* name;
    std::string bytes;
    // Each undecodable byte takes one element of its own, so no byte of the input is lost.
    std::u32string kept;
    std::string repaired;
};

class Utf8ReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Utf8ReadTest, KeepsAndRepairs) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(decodeUtf8(c.bytes, InvalidUtf8::KeepByte), c.kept);
    EXPECT_EQ(repairUtf8(c.bytes), c.repaired);
    EXPECT_TRUE(isValidUtf8(repairUtf8(c.bytes)));
    // Repair has to leave valid text alone and change any other, so comparing its result with the
    // input tells whether the input was valid.
    EXPECT_EQ(isValidUtf8(c.bytes), c.repaired == c.bytes);
    // Shown, every undecodable byte is one U+FFFD.
    std::u32string shown = c.kept;
    // Derives the result of the Replace mode from the kept one: values above U+10FFFF can only be
    // undecodable bytes. For "ok" with 0xE2 0x82 after it, that gives "ok" and two U+FFFD.
    for (char32_t& ch : shown)
        if (ch > 0x10FFFF)
            ch = 0xFFFD;
    EXPECT_EQ(decodeUtf8(c.bytes, InvalidUtf8::Replace), shown);
}

// The overlong 0xC0 0xAF would decode to 0x2F, the slash, which has a one-byte form. 0xED 0xA0
// 0x80 would be the surrogate U+D800, and 0xF4 0x90 0x80 0x80 would be 0x110000, one past the end.
// All are refused byte by byte, not as one unit.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8ReadTest,
    ::testing::Values(
        ReadCase{"ascii", "ab", U"ab", "ab"},
        ReadCase{"every length", "a\xD0\xB6\xE2\x82\xAC\xF0\x9F\x98\x80",
                 U"a\u0436\u20AC\U0001F600", "a\xD0\xB6\xE2\x82\xAC\xF0\x9F\x98\x80"},
        ReadCase{"overlong two bytes",
                 "\xC0\xAF",
                 {undecodableByte(0xC0), undecodableByte(0xAF)},
                 kReplacement + kReplacement},
        ReadCase{"overlong three bytes",
                 "\xE0\x80\xAF",
                 {undecodableByte(0xE0), undecodableByte(0x80), undecodableByte(0xAF)},
                 kReplacement + kReplacement + kReplacement},
        ReadCase{"surrogate",
                 "\xED\xA0\x80x",
                 {undecodableByte(0xED), undecodableByte(0xA0), undecodableByte(0x80), U'x'},
                 kReplacement + kReplacement + kReplacement + "x"},
        ReadCase{"beyond the last character",
                 "\xF4\x90\x80\x80",
                 {undecodableByte(0xF4), undecodableByte(0x90), undecodableByte(0x80),
                  undecodableByte(0x80)},
                 kReplacement + kReplacement + kReplacement + kReplacement},
        ReadCase{"cut short by the end",
                 "ok\xE2\x82",
                 {U'o', U'k', undecodableByte(0xE2), undecodableByte(0x82)},
                 "ok" + kReplacement + kReplacement},
        // A broken sequence costs only its lead: the next character still reads.
        ReadCase{"lead before a character",
                 "\xD0\xD0\xB6",
                 {undecodableByte(0xD0), U'\u0436'},
                 kReplacement + "\xD0\xB6"},
        ReadCase{"cp1251 text",
                 "\xCF\xF0\xE8",
                 {undecodableByte(0xCF), undecodableByte(0xF0), undecodableByte(0xE8)},
                 kReplacement + kReplacement + kReplacement}),
    caseName<ReadCase>);

TEST(Utf8Write, WritesWhatItReads) {
    // One character of each length from one to four bytes, then the last code point there is.
    const std::u32string text = U"a\u0436\u20AC\U0001F600\U0010FFFF";
    EXPECT_EQ(decodeUtf8(encodeUtf8(text), InvalidUtf8::KeepByte), text);
    EXPECT_TRUE(isValidUtf8(encodeUtf8(text)));
}

// Sort keys hold undecodable bytes in UTF-8's form stretched past U+10FFFF: their bytes must
// keep the order of the values and read back.
TEST(Utf8Write, StretchedFormKeepsOrderAndReadsBack) {
    // Must stay in ascending order, because the loop compares each value with the one before. The
    // values sit around the places where the encoding grows: 0x7FF is the last of two bytes, 0x800
    // the first of three and 0x10000 the first of four.
    const std::u32string values = {U'a',
                                   0x7FF,
                                   0x800,
                                   0xFFFD,
                                   0x10000,
                                   0x10FFFF,
                                   undecodableByte(0x00),
                                   undecodableByte(0x80),
                                   undecodableByte(0xFF)};
    std::string previous;
    for (char32_t value : values) {
        std::string bytes;
        appendUtf8(bytes, value);
        // std::string compares its bytes as unsigned, so leads of 0xC0 and up sort after ASCII.
        // The empty string that previous starts with is less than the first value's bytes.
        EXPECT_LT(previous, bytes) << std::hex << static_cast<unsigned>(value);
        // decodeUtf8 would not do here, as it takes a sequence beyond U+10FFFF for separate
        // undecodable bytes.
        EXPECT_EQ(decodeUtf8Form(bytes), std::u32string(1, value));
        previous = bytes;
    }
    // All values in one string: the reader must also find where each stretched sequence ends and
    // the next begins.
    EXPECT_EQ(decodeUtf8Form(encodeUtf8(values)), values);
}

} // namespace
} // namespace dresk::test
