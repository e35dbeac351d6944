// Naming an echo without the window: by part of its name or whole, letter case ignored as the
// echo selector ignores it, in the code page the configuration is written in.
#include "catalogue/EchoLookup.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dresk::test {
namespace {

// "ФАЙЛЫ", "файлы", "ЁЛКА" and "ёлка" in CP1251 and in UTF-8, written out.
const std::string kFilesUpper1251 = "\xD4\xC0\xC9\xCB\xDB";
const std::string kFilesLower1251 = "\xF4\xE0\xE9\xEB\xFB";
const std::string kTreeUpper1251 = "\xA8\xCB\xCA\xC0";
const std::string kTreeLower1251 = "\xB8\xEB\xEA\xE0";
const std::string kFilesUpperUtf8 = "\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B\xD0\xAB";
const std::string kFilesLowerUtf8 = "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD1\x8B";

class Lookup {
public:
    Lookup(const std::vector<std::string>& names, const std::string& ansi) {
        std::string config;
        for (const std::string& name : names)
            config += "filearea " + name + " /srv\n";
        writeFile(dir_.file("cfg"), config);
        lookup_.emplace(
            std::make_shared<const EchoList>(EchoList::load(dir_.file("cfg"), dir_.str())),
            CodePages::create(ansi, ansi));
    }
    const EchoLookup& operator*() const { return *lookup_; }
    const EchoLookup* operator->() const { return &*lookup_; }
    std::vector<std::string> names(const std::vector<std::size_t>& indices) const {
        std::vector<std::string> out;
        for (std::size_t i : indices)
            out.emplace_back(lookup_->list()[i]);
        return out;
    }

private:
    TempDir dir_;
    std::optional<EchoLookup> lookup_;
};

struct OfferCase {
    const char* name;
    const char* codePage;
    std::vector<std::string> declared;
    std::string typed;
    std::vector<std::string> offered; // in the list's order
};

class Offered : public ::testing::TestWithParam<OfferCase> {};

TEST_P(Offered, AreTheNamesHoldingTheTextWithoutTheUueFamily) {
    const OfferCase& c = GetParam();
    const Lookup lookup(c.declared, c.codePage);
    EXPECT_EQ(lookup.names(lookup->offered(c.typed)), c.offered);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Offered,
    ::testing::Values(OfferCase{"ascii any case",
                                "UTF-8",
                                {"r50.soft.x", "SOFTWARE", "UUE.SOFT", "R50.SOFT", "FIDO"},
                                "Soft",
                                {"R50.SOFT", "SOFTWARE", "r50.soft.x"}},
                      OfferCase{"nothing typed offers all",
                                "UTF-8",
                                {"b", "uue.x", "A", "UUEX"},
                                "",
                                {"A", "UUEX", "b"}},
                      // One byte a letter: the bytes fold as their letters do, Ё and ё too.
                      OfferCase{"cp1251 letters",
                                "CP1251",
                                {kFilesUpper1251 + ".RU", kTreeUpper1251, kFilesLower1251 + ".old",
                                 "FILES"},
                                kFilesLower1251.substr(0, 4),
                                {kFilesUpper1251 + ".RU", kFilesLower1251 + ".old"}},
                      OfferCase{"cp1251 yo",
                                "CP1251",
                                {kFilesUpper1251, kTreeUpper1251},
                                kTreeLower1251,
                                {kTreeUpper1251}},
                      // Several bytes a letter: the names are compared as characters.
                      OfferCase{"utf8 letters",
                                "UTF-8",
                                {kFilesUpperUtf8 + ".RU", "FILES", "x" + kFilesLowerUtf8},
                                kFilesLowerUtf8,
                                {"x" + kFilesLowerUtf8, kFilesUpperUtf8 + ".RU"}}),
    caseName<OfferCase>);

struct ChoiceCase {
    const char* name;
    const char* codePage;
    std::string typed;
    std::optional<std::string> chosen;
    std::vector<std::string> alike;
};

class Choice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Choice, IsTheExactSpellingElseTheOnlyNameAlike) {
    const ChoiceCase& c = GetParam();
    const std::string files =
        c.codePage == std::string("CP1251") ? kFilesUpper1251 : kFilesUpperUtf8;
    const Lookup lookup({"R50.SOFT", "R50.Soft", "SU.FILES", "UUE.PICS", files}, c.codePage);
    const EchoChoice choice = lookup->choose(c.typed);
    EXPECT_EQ(choice.index ? std::optional<std::string>(lookup->list()[*choice.index])
                           : std::nullopt,
              c.chosen);
    EXPECT_EQ(lookup.names(choice.alike), c.alike);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Choice,
    ::testing::Values(ChoiceCase{"exact among alike", "UTF-8", "R50.Soft", "R50.Soft", {}},
                      ChoiceCase{
                          "two alike", "UTF-8", "r50.soft", std::nullopt, {"R50.SOFT", "R50.Soft"}},
                      ChoiceCase{"one alike", "UTF-8", "su.Files", "SU.FILES", {}},
                      ChoiceCase{"uue family counts", "UTF-8", "uue.pics", "UUE.PICS", {}},
                      ChoiceCase{"part is not enough", "UTF-8", "SU.FILE", std::nullopt, {}},
                      ChoiceCase{"cp1251 letters", "CP1251", kFilesLower1251, kFilesUpper1251, {}},
                      ChoiceCase{"utf8 letters", "UTF-8", kFilesLowerUtf8, kFilesUpperUtf8, {}}),
    caseName<ChoiceCase>);

TEST(EchoLookup, SuggestsNamesHoldingTheTextThenNamesAFewLettersAway) {
    const Lookup lookup({"SU.FILES", "R50.SOFT.OLD", "FIDO.DOCS", "R50.SOFT", "UUE.SOFT"}, "UTF-8");
    struct Case {
        std::string typed;
        std::size_t count;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Nearest in length first.
        {"soft", 5, {"R50.SOFT", "UUE.SOFT", "R50.SOFT.OLD"}},
        {"soft", 2, {"R50.SOFT", "UUE.SOFT"}},
        // Two letters swapped are two edits; a letter missing one.
        {"r50.sotf", 5, {"R50.SOFT"}},
        {"fido.dcs", 5, {"FIDO.DOCS"}},
        {"xyz", 5, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup.names(lookup->closest(c.typed, c.count)), c.expected) << c.typed;
}

} // namespace
} // namespace dresk::test
