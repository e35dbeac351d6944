#include "Utf8Locale.h"
#include "base/Platform.h"
#include "browse/DirectoryListing.h"
#include "support/CaseName.h"
#include "support/Privet.h"
#include "text/LetterCase.h"

#include <algorithm>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

namespace dresk::test {
namespace {

// ---------------------------------------------------------------------------------------------
// The order of the file list, case by case: each list is in the expected order.

struct OrderCase {
    std::string name;
    std::vector<std::string> sorted;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class NameOrderTest : public test::Utf8Locale, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(NameOrderTest, SortsIntoTheListedOrderFromAnyStart) {
    const std::vector<std::string>& expected = GetParam().sorted;
    std::vector<std::string> names(expected.rbegin(), expected.rend());
    sortNames(names);
    EXPECT_EQ(names, expected);

    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        names = expected;
        std::shuffle(names.begin(), names.end(), random);
        sortNames(names);
        EXPECT_EQ(names, expected);
    }
}

const std::string kCp866Arkhiv = "\xA0\xE0\xE5\xA8\xA2";      // "архив"
const std::string kCp866ArkhivUpper = "\x80\x90\x95\x88\x82"; // "АРХИВ"

INSTANTIATE_TEST_SUITE_P(
    Names, NameOrderTest,
    ::testing::Values(
        OrderCase{"ascii without regard to case", {"a.txt", "B.txt", "c.TXT", "D.txt", "e", "F"}},
        // Unfolded, "A" would come before "_" and "Z" before "[".
        OrderCase{"letters compare folded against punctuation",
                  {"1.zip", "[x]", "_x", "Ab", "b", "Zz", "~"}},
        OrderCase{"a name before its continuations", {"a", "a.", "a.b", "A1", "ab", "abc"}},
        OrderCase{"names equal but for case by their bytes",
                  {"README", "ReadMe", "readme", "АРХИВ", "Архив", "архив"}},
        OrderCase{
            "cyrillic by folded characters",
            {"apple", "архив.rar", "Архив.zip", "обновление.zip", "Отчёт.txt", "Яблоко", "ёлка"}},
        // Beyond the first eight bytes, and with case differences inside the common part.
        OrderCase{"long common prefixes",
                  {"NODELIST.ARCHIVE.2024.PART1", "nodelist.archive.2024.Part1",
                   "Nodelist.Archive.2024.Part10", "nodelist.archive.2024.part9",
                   "обновление-часть-А", "ОБНОВЛЕНИЕ-часть-б", "обновление-часть-В"}},
        // By code point: U+1F600 comes after U+FFFD (as UTF-16 units it would not).
        OrderCase{"characters beyond the basic plane", {"\uE000", "\uFFFD", "\U0001F600"}},
        // Undecodable bytes come after every character, by value, and are not folded.
        OrderCase{"undecodable bytes after every character",
                  {"zzz", "яблоко", "\U0001F600", kCp866ArkhivUpper + ".zip",
                   test::kPrivetCp866 + ".zip", kCp866Arkhiv + ".zip", "\xFF"}},
        // A cut-short sequence is its bytes; what follows an invalid byte decodes afresh.
        OrderCase{"decoding resumes after an invalid byte",
                  {"abcz", "abc\xD0\xB0", "abc\xD0",
                   "\xD0"
                   "a",
                   "\xD0Z", "\xD0\xD0\xB0", "\xF0\x9F\x98"}}),
    test::caseName<OrderCase>);

// ---------------------------------------------------------------------------------------------
// Random names against the plainest reading of the order: decode the whole name, fold every
// character as every text is folded (foldLetterCase, tested on its own in tests/text), compare
// the folded strings, then the bytes. What this checks is the keys and their comparison.

std::u32string foldedReference(const std::string& name) {
    std::u32string folded;
    std::mbstate_t state{};
    for (std::size_t at = 0; at < name.size();) {
        wchar_t wide = 0;
        const std::size_t used = std::mbrtowc(&wide, name.data() + at, name.size() - at, &state);
        if (used == 0 || used > name.size() - at) {
            folded += static_cast<char32_t>(0x110000 + static_cast<unsigned char>(name[at]));
            state = std::mbstate_t{};
            ++at;
        } else {
            folded += foldLetterCase(static_cast<char32_t>(wide));
            at += used;
        }
    }
    return folded;
}

std::vector<std::string> randomNames(std::mt19937& random, std::size_t count) {
    // Pieces a name is made of: ASCII in both cases, Cyrillic in both cases, longer UTF-8
    // sequences, and bytes that do not decode (stray continuations, cut-short sequences,
    // CP866 letters).
    static const std::vector<std::string> pieces = {
        "a",          "A",    "b",    "B",    "z",    "Z",    "0",        "9",
        ".",          "_",    "-",    " ",    "~",    "[",    "а",        "А",
        "я",          "Я",    "ё",    "Ё",    "ж",    "Ж",    "€",        "\uFFFD",
        "\U0001F600", "ß",    "ẞ",    "\x80", "\xBF", "\xD0", "\xE2\x82", "\xF0\x9F\x98",
        "\xFF",       "\x8F", "\xA0", "\xE0", "σ",    "ς",    "Σ"};
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 24);
    std::uniform_int_distribution<int> kind(0, 9);
    std::vector<std::string> names;
    while (names.size() < count) {
        const int k = kind(random);
        if (k < 2 && !names.empty()) {
            // A relative of an earlier name: the same with one piece changed or added, so
            // that long common prefixes and case-only differences are frequent.
            std::string name =
                names[std::uniform_int_distribution<std::size_t>(0, names.size() - 1)(random)];
            if (k == 0)
                name += pieces[piece(random)];
            else
                name.replace(std::uniform_int_distribution<std::size_t>(0, name.size() - 1)(random),
                             1, pieces[piece(random)]);
            names.push_back(std::move(name));
            continue;
        }
        std::string name;
        for (int n = length(random); n > 0; --n)
            name += pieces[piece(random)];
        names.push_back(std::move(name));
    }
    return names;
}

class RandomOrderTest : public test::Utf8Locale {};

TEST_F(RandomOrderTest, AgreesWithSortingFullyDecodedFoldedNames) {
    if constexpr (platform::kWindows)
        GTEST_SKIP() << "names there come from UTF-16 and are always valid UTF-8; the reference decodes invalid bytes as the C library does";
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        std::vector<std::string> names = randomNames(random, 20000);
        std::vector<std::pair<std::u32string, std::string>> reference;
        for (const std::string& name : names)
            reference.emplace_back(foldedReference(name), name);
        std::sort(reference.begin(), reference.end());
        std::vector<std::string> expected;
        for (auto& entry : reference)
            expected.push_back(std::move(entry.second));

        sortNames(names);
        ASSERT_EQ(names, expected) << "seed " << seed;
    }
}

} // namespace
} // namespace dresk::test