#include "text/LetterCase.h"

#include "text/CodePages.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>
#include <string>

namespace dresk::test {
namespace {

TEST(LetterCase, FoldsAsUnicodeSimpleFoldingWithItsExceptions) {
    struct Fold {
        char32_t from;
        char32_t to;
    };
    for (const Fold f : {
             Fold{U'A', U'a'},
             Fold{U'z', U'z'},
             Fold{U'_', U'_'},
             Fold{U'Ж', U'ж'},
             Fold{U'Ё', U'ё'},
             Fold{U'ж', U'ж'},
             Fold{U'ς', U'σ'},
             Fold{U'Σ', U'σ'}, // final sigma is sigma
             Fold{U'µ', U'μ'},
             Fold{U'ſ', U's'}, // micro sign, long s
             Fold{U'ẞ', U'ß'},
             Fold{U'İ', U'İ'}, // Turkish I keeps its dot
             Fold{U'ı', U'ı'},
             Fold{U'\u13F8', U'\u13F0'}, // Cherokee to capitals
             Fold{U'\uAB70', U'\u13A0'}, //
             Fold{U'€', U'€'},
             Fold{undecodableByte(0xC4), undecodableByte(0xC4)},
         }) {
        EXPECT_EQ(static_cast<unsigned>(foldLetterCase(f.from)), static_cast<unsigned>(f.to))
            << std::hex << static_cast<unsigned>(f.from);
    }
    EXPECT_EQ(upperLetterCase(U'ж'), U'Ж');
    EXPECT_EQ(upperLetterCase(U'q'), U'Q');
    EXPECT_EQ(upperLetterCase(undecodableByte(0xE4)), undecodableByte(0xE4));
}

// Each byte of a one-byte code page folds to the byte of its folded letter.
TEST(LetterCase, ByteFoldingOfOneByteCodePages) {
    struct Page {
        const char* name;
        std::string upper;
        std::string lower;
        std::string caseless; // bytes that stay themselves
    };
    for (const Page& p : {
             Page{"CP1251", "\xC6\xA8\xD0", "\xE6\xB8\xF0", "\xB9\x96"}, // ЖЁР; №, en dash
             Page{"CP866", "\x86\xF0\x90", "\xA6\xF1\xE0", "\xC9\xFC"},  // ЖЁР; box, №
             Page{"KOI8-R", "\xF6\xB3\xF2", "\xD6\xA3\xD2", "\xA0"},
             Page{"CP1252", "\xC4\xC9Q", "\xE4\xE9q", "\x80\xDF"}, // ÄÉQ; €, ß
         }) {
        SCOPED_TRACE(p.name);
        const std::optional<ByteFolding> fold = byteFolding(p.name);
        ASSERT_TRUE(fold);
        for (std::size_t i = 0; i < p.upper.size(); ++i) {
            const auto upper = static_cast<unsigned char>(p.upper[i]);
            const auto lower = static_cast<unsigned char>(p.lower[i]);
            EXPECT_EQ((*fold)[upper], lower) << std::hex << unsigned(upper);
            EXPECT_EQ((*fold)[lower], lower) << std::hex << unsigned(lower);
        }
        for (char c : p.caseless)
            EXPECT_EQ((*fold)[static_cast<unsigned char>(c)], static_cast<unsigned char>(c));
    }
    // In UTF-8 a byte beyond ASCII is no character: names are compared decoded.
    EXPECT_FALSE(byteFolding("UTF-8"));
    EXPECT_EQ(asciiByteFolding()['M'], 'm');
    EXPECT_EQ(asciiByteFolding()[0xC6], 0xC6);
}

} // namespace
} // namespace dresk::test
