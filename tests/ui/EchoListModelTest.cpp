#include "ui/EchoListModel.h"

#include "support/CaseName.h"
#include "support/Privet.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace dresk::test {
namespace {

std::vector<std::string> namesOf(const EchoListModel& model, const std::vector<int>& rows) {
    std::vector<std::string> names;
    for (int row : rows)
        names.emplace_back(model.name(row));
    return names;
}

class EchoListModelTest : public ::testing::Test {
protected:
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
    for (const Case& c :
         {Case{"soft", {"R50.SOFT", "fido.soft"}}, Case{"FIDO", {"FIDO.DOCS", "fido.soft"}},
          Case{"U.F", {"SU.FILES"}}, Case{"nothing", {}}, Case{"", {}}}) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(namesOf(model, model.rowsContaining(c.typed)), c.found);
    }
}

TEST_F(EchoListModelTest, CyrillicNamesInTheAnsiCodePage) {
    load({"R50." + kPrivetCp1251, "R50.SOFT"}, "CP1251");
    ASSERT_EQ(model.rowCount(), 2);
    const QString privet = QString::fromStdString(kPrivetUtf8);
    EXPECT_EQ(model.text(1), "R50." + privet);
    EXPECT_EQ(namesOf(model, model.rowsContaining(privet.toLower())),
              (std::vector<std::string>{"R50." + kPrivetCp1251}));
    EXPECT_EQ(model.findExact("R50." + privet), 1);
    EXPECT_EQ(model.findIgnoringCase("r50." + kPrivetCp1251), 1);
    EXPECT_EQ(model.findIgnoringCase("r50.soft"), 0);
    EXPECT_EQ(model.findExact("r50.soft"), -1);
    EXPECT_EQ(model.findIgnoringCase(""), -1);
}

} // namespace
} // namespace dresk::test
