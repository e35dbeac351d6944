/*
 * Checks how a list of echo names is ordered, decoded and searched. A test hands names to load(),
 * which writes them to a configuration file, reads that back and gives the model the result with
 * its code pages. Searches answer with row numbers, which are turned back into stored bytes or
 * compared directly. Rows count from 0 in sorted order, not in the order the names were passed.
 */
#include "ui/echoes/EchoListModel.h"

#include "support/CaseName.h"
#include "support/Privet.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace dresk::test {
namespace {

// Keeps the order of the rows given, so comparing the result also checks the order in which a
// search returned them.
std::vector<std::string> namesOf(const EchoListModel& model, const std::vector<int>& rows) {
    std::vector<std::string> names;
    for (int row : rows)
        names.emplace_back(model.name(row));
    return names;
}

class EchoListModelTest : public ::testing::Test {
protected:
    // The names must already be bytes in the code page named by ansi. A second call replaces the
    // model's list.
    void load(const std::vector<std::string>& names, const std::string& ansi = "UTF-8") {
        std::string config;
        for (const std::string& name : names)
            config += "filearea " + name + " /srv\n";
        writeFile(dir.file("cfg"), config);
        model.setEchoes(std::make_shared<const EchoSearch>(std::make_shared<const EchoList>(
                            EchoList::load(dir.file("cfg"), dir.str()))),
                        CodePages::create(ansi, ansi));
    }
    TempDir dir;
    EchoListModel model;
};

// UUENET stays because sharing the first three letters is not enough; uue.pics and UUE.BIN go,
// whatever their case.
TEST_F(EchoListModelTest, ShowsTheSortedListWithoutTheUueFamily) {
    load({"R50.SOFT", "uue.pics", "UUENET", "FIDO.DOCS", "UUE.BIN"});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.text(0), "FIDO.DOCS");
    EXPECT_EQ(model.text(1), "R50.SOFT");
    EXPECT_EQ(model.text(2), "UUENET");
    EXPECT_EQ(model.data(model.index(1), EchoListModel::kNameBytesRole).toByteArray(), "R50.SOFT");
}

TEST_F(EchoListModelTest, FindsTypedTextAnywhereWithoutRegardToCase) {
    load({"FIDO.DOCS", "R50.SOFT", "SU.FILES", "fido.soft"});
    struct Case {
        QString typed;
        std::vector<std::string> found;
    };
    // Capitals sort before small letters, so fido.soft is the last row and comes after R50.SOFT in
    // the first case. Empty text finds no rows rather than all of them.
    for (const Case& c :
         {Case{"soft", {"R50.SOFT", "fido.soft"}}, Case{"FIDO", {"FIDO.DOCS", "fido.soft"}},
          Case{"U.F", {"SU.FILES"}}, Case{"nothing", {}}, Case{"", {}}}) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(namesOf(model, model.rowsContaining(c.typed)), c.found);
    }
}

TEST_F(EchoListModelTest, NoListYetOffersNothing) {
    // Typed before the list has come, or with no configuration at all.
    EXPECT_TRUE(model.rowsContaining("a").empty());
    EXPECT_TRUE(model.rowsContaining(QStringLiteral("ф")).empty());
    load({"R50.SOFT"});
    model.clear();
    EXPECT_TRUE(model.rowsContaining("soft").empty());
}

// Letters beyond ASCII are compared byte by byte in a code page of one byte a character, as
// the toolkit compares the decoded texts; in UTF-8, the decoded texts are compared.
TEST_F(EchoListModelTest, TypedCyrillicIsFoundAsTheToolkitFindsIt) {
    const auto utf8 = [](const char* text) { return std::string(text); };
    const std::vector<std::string> names = {
        utf8("ФАЙЛЫ.НОВЫЕ"), utf8("файлы.старые"), utf8("Ёлка.Ель"), utf8("ёжик"),
        "R50.SOFT",          utf8("Smeš.Éclair"),  utf8("МИР.mir"),  utf8("пиво.Пиво")};
    const char* typed[] = {"файл", "ФАЙЛ", "ый.н", "ё", "ЁЛ", "е", "ИР.M", "пиво", "Ь", "soft"};
    for (const char* page : {"CP1251", "KOI8-R", "CP866", "UTF-8"}) {
        SCOPED_TRACE(page);
        const CodePages pages = CodePages::create(page, page);
        std::vector<std::string> encoded;
        // A name the page cannot hold is left out: š has no place in CP1251, but UTF-8 keeps it.
        for (const std::string& name : names)
            if (auto bytes = pages.utf8ToAnsi(name))
                encoded.push_back(*bytes);
        load(encoded, page);
        // Guards against a conversion that drops most names, which would let the comparisons below
        // pass on almost nothing.
        ASSERT_GT(model.rowCount(), 5);
        for (const char* text : typed) {
            const QString needle = QString::fromUtf8(text);
            // Built in ascending row order, which the search must match too. Typed "е" finds
            // "Ёлка.Ель" through its second word, but not "ёжик".
            std::vector<int> expected;
            for (int row = 0; row < model.rowCount(); ++row)
                if (model.text(row).contains(needle, Qt::CaseInsensitive))
                    expected.push_back(row);
            EXPECT_EQ(model.rowsContaining(needle), expected) << text;
        }
    }
}

TEST_F(EchoListModelTest, CyrillicNamesInTheAnsiCodePage) {
    load({"R50." + kPrivetCp1251, "R50.SOFT"}, "CP1251");
    ASSERT_EQ(model.rowCount(), 2);
    const QString privet = QString::fromStdString(kPrivetUtf8);
    // The Cyrillic name is row 1 because its CP1251 bytes lie above the ASCII letters of R50.SOFT.
    EXPECT_EQ(model.text(1), "R50." + privet);
    EXPECT_EQ(namesOf(model, model.rowsContaining(privet.toLower())),
              (std::vector<std::string>{"R50." + kPrivetCp1251}));
    // findExact is given the decoded text here, findIgnoringCase the bytes of the code page.
    EXPECT_EQ(model.findExact("R50." + privet), 1);
    EXPECT_EQ(model.findIgnoringCase("r50." + kPrivetCp1251), 1);
    EXPECT_EQ(model.findIgnoringCase("r50.soft"), 0);
    EXPECT_EQ(model.findExact("r50.soft"), -1);
    EXPECT_EQ(model.findIgnoringCase(""), -1);
}

} // namespace
} // namespace dresk::test
