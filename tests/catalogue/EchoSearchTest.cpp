/*
 * Checks the search for text inside echo names in three ways: a small table with hand-written
 * answers, 3000 random names compared with a plain std::string::find, and an empty list. Each test
 * writes a configuration into its own temporary directory, loads it as an EchoList and puts an
 * EchoSearch on top of it. The hits are read back through that same list, so answers come in the
 * list's order and the expected names have to be given in it too.
 */
#include "catalogue/EchoSearch.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace dresk::test {
namespace {

// The list a configuration of these filearea lines gives, ready to be searched.
std::shared_ptr<const EchoSearch> searchOf(const TempDir& dir, const std::vector<std::string>& names) {
    std::string config;
    for (const std::string& name : names)
        config += "filearea " + name + " /srv\n";
    writeFile(dir.file("cfg"), config);
    return std::make_shared<const EchoSearch>(
        std::make_shared<const EchoList>(EchoList::load(dir.file("cfg"), dir.str())));
}

// A hit is addressed by the name's index in list(), so the two have to be walked together.
std::vector<std::string> found(const EchoSearch& search, const std::string& needle) {
    const EchoSearch::Hits hits = search.containing(needle);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < search.list().size(); ++i)
        if (hits[i])
            names.emplace_back(search.list()[i]);
    return names;
}

TEST(EchoSearch, FindsTextInsideOneNameOnly) {
    TempDir dir;
    // Declared out of sorted order, so that the names lie in memory in another order than
    // the list's: "AB" then "CD" back to back must not hold "bc".
    const auto search = searchOf(dir, {"ZZ.LAST", "AB", "CD", "R50.Soft", "fido.docs", "a"});
    struct Case {
        std::string needle;
        std::vector<std::string> names; // in the list's order
    };
    // Upper-case bytes sort before lower-case ones, hence "a" after AB and ZZ.LAST. The empty
    // needle is expected to find nothing, not everything.
    const Case cases[] = {
        {"bc", {}},
        {"ab", {"AB"}},
        {"a", {"AB", "ZZ.LAST", "a"}},
        {"SOFT", {"R50.Soft"}},
        {"r50.s", {"R50.Soft"}},
        {".", {"R50.Soft", "ZZ.LAST", "fido.docs"}},
        {"docs", {"fido.docs"}},
        {"fido.docs!", {}},
        {"zz.last", {"ZZ.LAST"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(*search, c.needle), c.names) << "needle " << c.needle;
}

TEST(EchoSearch, AgreesWithAPlainSearchOverRandomNames) {
    TempDir dir;
    // A fixed seed gives the same names and needles in each run, so a failure can be repeated.
    std::mt19937 random(20261215);
    // The four signs at the end border on A-Z and a-z in ASCII: folding by setting bit 0x20 would
    // wrongly turn '@' into '`' and '[' into '{'.
    const std::string letters = "aAbBcC.-_1@[`{";
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        // Lengths around the point where a name's length no longer fits a byte.
        std::size_t length = 1 + random() % 12;
        if (i % 100 == 0)
            length = 250 + random() % 12;
        std::string name;
        for (std::size_t k = 0; k < length; ++k)
            name += letters[random() % letters.size()];
        names.push_back(name);
    }
    const auto search = searchOf(dir, names);
    ASSERT_EQ(search->list().size(), names.size());

    const auto fold = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    for (int round = 0; round < 200; ++round) {
        std::string needle;
        const std::size_t length = 1 + random() % 4;
        for (std::size_t k = 0; k < length; ++k)
            needle += letters[random() % letters.size()];
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < search->list().size(); ++i) {
            const std::string name(search->list()[i]);
            if (fold(name).find(fold(needle)) != std::string::npos)
                expected.push_back(name);
        }
        ASSERT_EQ(found(*search, needle), expected) << "needle " << needle;
    }
}

TEST(EchoSearch, AnEmptyList) {
    TempDir dir;
    const auto search = searchOf(dir, {});
    EXPECT_TRUE(found(*search, "a").empty());
}

} // namespace
} // namespace dresk::test
