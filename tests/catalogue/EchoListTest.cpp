#include "catalogue/EchoList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace dresk::test {
namespace {

using namespace std::string_literals;

std::vector<std::string> namesOf(const EchoList& list) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        names.emplace_back(list[i]);
    }
    return names;
}

class EchoListTest : public ::testing::Test {
protected:
    // Writes a file under the temporary directory, creating the folders it needs.
    std::string write(const std::string& relative, const std::string& bytes) {
        const std::filesystem::path path = dir.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        test::writeFile(path.string(), bytes);
        return path.string();
    }

    test::TempDir dir;
};

// ---------------------------------------------------------------------------------------------
// What a configuration declares: each case is a set of files, main.cfg first.

struct LoadCase {
    const char* title;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> expected;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.title;
}

class LoadCaseTest : public EchoListTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadCaseTest, DeclaresExactlyTheseEchoes) {
    for (const auto& [name, bytes] : GetParam().files) {
        write(name, bytes);
    }
    const EchoList list = EchoList::load("main.cfg", dir.str());
    EXPECT_TRUE(list.problems().empty());
    EXPECT_EQ(namesOf(list), GetParam().expected);
}

const std::string kLongName(5000, 'L');

INSTANTIATE_TEST_SUITE_P(
    Configurations, LoadCaseTest,
    ::testing::Values(
        LoadCase{"KeywordInAnyCaseFollowedBySpaceOrTab",
                 {{"main.cfg", "FileArea\tALPHA /x\nFILEAREA BETA /y -p\nfilearea\tgamma\t/z\n"
                               "fIlEaReA  \t DELTA\n"}},
                 {"ALPHA", "BETA", "DELTA", "gamma"}},
        LoadCase{"IndentedLinesDoNotCount",
                 {{"main.cfg", " filearea SPACED /x\n\tfilearea TABBED /x\nfilearea KEPT\n"
                               "  include inc.cfg\n"},
                  {"inc.cfg", "filearea NEVER\n"}},
                 {"KEPT"}},
        LoadCase{"KeywordRunningOnOrAloneDoesNotCount",
                 {{"main.cfg", "fileareas X /x\nfileareaY Z\nfilearea\nfilearea \t \n"
                               "filearea-defaults W\n#filearea C\nfilearea REAL\n"}},
                 {"REAL"}},
        LoadCase{"SortedByUnsignedBytesShorterPrefixFirst",
                 {{"main.cfg", "filearea abc\nfilearea Abd\nfilearea ABC\nfilearea \xC4X\n"
                               "filearea AB\nfilearea B\nfilearea ~\nfilearea AB\x01\n"}},
                 {"AB", "AB\x01", "ABC", "Abd", "B", "abc", "~", "\xC4X"}},
        LoadCase{"ZeroBytesSortLikeAnyOther",
                 {{"main.cfg", "filearea AB\0\0C\nfilearea AB\0\nfilearea AB\nfilearea A\0\n"s}},
                 {"A\0"s, "AB", "AB\0"s, "AB\0\0C"s}},
        LoadCase{"DuplicatesKeptSideBySide",
                 {{"main.cfg", "filearea DUP\nfilearea OTHER\nfilearea DUP\n"},
                  {"inc.cfg", "filearea DUP\n"}},
                 {"DUP", "DUP", "OTHER"}},
        LoadCase{"LastLineWithLineFeedReadOnce",
                 {{"main.cfg", "filearea FIRST\nfilearea LAST /x\n"}},
                 {"FIRST", "LAST"}},
        LoadCase{"LastLineWithoutLineFeedStillRead",
                 {{"main.cfg", "filearea FIRST\nfilearea LAST"}},
                 {"FIRST", "LAST"}},
        LoadCase{
            "IncludeAsLastLineWithLineFeed",
            {{"main.cfg", "filearea MAIN\ninclude inc.cfg\n"}, {"inc.cfg", "filearea INCLUDED\n"}},
            {"INCLUDED", "MAIN"}},
        LoadCase{"IncludeAsLastLineWithoutLineFeed",
                 {{"main.cfg", "filearea MAIN\ninclude inc.cfg"}, {"inc.cfg", "filearea INCLUDED"}},
                 {"INCLUDED", "MAIN"}},
        LoadCase{"IncludeInsideIncludeIgnored",
                 {{"main.cfg", "include one.cfg\nfilearea MAIN\n"},
                  {"one.cfg", "filearea ONE\ninclude two.cfg\nINCLUDE two.cfg\n"},
                  {"two.cfg", "filearea TWO\n"}},
                 {"MAIN", "ONE"}},
        LoadCase{"IncludeKeywordInAnyCaseWithExtraWords",
                 {{"main.cfg", "INCLUDES\tone.cfg extra words\nInclude two.cfg\t# comment\n"
                               "include\ninclude \t\n"},
                  {"one.cfg", "filearea ONE\n"},
                  {"two.cfg", "filearea TWO\n"}},
                 {"ONE", "TWO"}},
        LoadCase{"CrLfFilesReadLikeLfFiles",
                 {{"main.cfg", "filearea CRLF /x\r\nfilearea BARE\r\ninclude inc.cfg\r\n"
                               "filearea TWICE\r\r\nfilearea LAST\r"},
                  {"inc.cfg", "filearea INC\r\n"}},
                 {"BARE", "CRLF", "INC", "LAST", "TWICE"}},
        LoadCase{"EmptyFile", {{"main.cfg", ""}}, {}},
        LoadCase{"LineLongerThanFourKilobytesReadOnce",
                 {{"main.cfg", "filearea " + kLongName + " /x\n# " + std::string(5000, '#') +
                                   "\nfilearea AFTER\n"}},
                 {"AFTER", kLongName}}),
    [](const ::testing::TestParamInfo<LoadCase>& param) { return std::string(param.param.title); });

// ---------------------------------------------------------------------------------------------
// Lines longer than one read of the file.

TEST_F(EchoListTest, LinesLongerThanTheReadBufferAreHandledWhole) {
    const std::size_t huge = 3u << 20;
    const std::string hugeName(huge, 'N');
    write("main.cfg", "# " + std::string(huge, 'c') + "\n" +           // skipped unread
                          "filearea SHORT " + std::string(huge, 'f') + // name settled early
                          "\nfilearea " + hugeName + "\n" +            // name needs the whole line
                          "filearea AFTER\n" + std::string(huge, ' ') + "filearea INDENTED\n" +
                          "include inc.cfg " + std::string(huge, 'w') + "\n");
    write("inc.cfg", "filearea INCLUDED\n");

    const EchoList list = EchoList::load("main.cfg", dir.str());
    EXPECT_TRUE(list.problems().empty());
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"AFTER", "INCLUDED", hugeName, "SHORT"}));
}

TEST_F(EchoListTest, NameTooLongForTheIndexIsReportedAndSkipped) {
    const std::string main =
        write("main.cfg", "filearea BEFORE\nfilearea " + std::string(std::size_t{1} << 24, 'x') +
                              "\nfilearea AFTER\n");
    const EchoList list = EchoList::load(main, dir.str());
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"AFTER", "BEFORE"}));
    ASSERT_EQ(list.problems().size(), 1u);
    EXPECT_EQ(list.problems()[0].path, main);
    EXPECT_EQ(list.problems()[0].error, ENAMETOOLONG);
}

// ---------------------------------------------------------------------------------------------
// Files that cannot be read.

TEST_F(EchoListTest, MissingIncludeIsReportedAndTheRestLoaded) {
    write("main.cfg", "filearea BEFORE\ninclude missing.cfg\ninclude inc.cfg\nfilearea AFTER\n");
    write("inc.cfg", "filearea INCLUDED\n");

    const EchoList list = EchoList::load("main.cfg", dir.str());
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"AFTER", "BEFORE", "INCLUDED"}));
    ASSERT_EQ(list.problems().size(), 1u);
    EXPECT_EQ(list.problems()[0].path, dir.file("missing.cfg"));
    EXPECT_EQ(list.problems()[0].error, ENOENT);
}

TEST_F(EchoListTest, IncludeThatIsADirectoryIsReportedAndTheRestLoaded) {
    std::filesystem::create_directory(dir.path() / "areas");
    write("main.cfg", "filearea BEFORE\ninclude areas\nfilearea AFTER\n");

    const EchoList list = EchoList::load("main.cfg", dir.str());
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"AFTER", "BEFORE"}));
    ASSERT_EQ(list.problems().size(), 1u);
    EXPECT_EQ(list.problems()[0].path, dir.file("areas"));
    EXPECT_EQ(list.problems()[0].error, EISDIR);
}

TEST_F(EchoListTest, UnreadableMainFileGivesAnEmptyListAndAProblem) {
    // Tests may run as root, whom permission bits do not stop: a directory cannot be read
    // by anyone.
    std::filesystem::create_directory(dir.path() / "config");
    const struct {
        std::string path;
        int error;
    } cases[] = {{dir.file("config"), EISDIR}, {dir.file("absent.cfg"), ENOENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const EchoList list = EchoList::load(c.path, dir.str());
        EXPECT_TRUE(list.empty());
        ASSERT_EQ(list.problems().size(), 1u);
        EXPECT_EQ(list.problems()[0].path, c.path);
        EXPECT_EQ(list.problems()[0].error, c.error);
    }
}

// ---------------------------------------------------------------------------------------------
// Where relative paths lead.

TEST_F(EchoListTest, RelativePathsResolveAgainstTheBaseDirectory) {
    // The main file lies elsewhere than the base, and neither is the process's working
    // directory: only the base may decide where relative paths lead.
    write("base/conf/main.cfg",
          "filearea MAIN\ninclude areas/inc.cfg\ninclude " + dir.file("abs.cfg") + "\n");
    write("base/areas/inc.cfg", "filearea FROM_BASE\n");
    write("base/conf/areas/inc.cfg", "filearea BESIDE_MAIN_FILE\n");
    write("abs.cfg", "filearea ABSOLUTE\n");
    ASSERT_NE(std::filesystem::current_path(), dir.path() / "base");

    const EchoList list = EchoList::load("conf/main.cfg", dir.file("base") + "/");
    EXPECT_TRUE(list.problems().empty());
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"ABSOLUTE", "FROM_BASE", "MAIN"}));
}

// ---------------------------------------------------------------------------------------------
// Order over many names: long shared prefixes, zero and high bytes, names ending where others
// go on, runs of duplicates. The reference is std::string's order, which compares as unsigned
// bytes.

TEST_F(EchoListTest, ManyNamesComeOutInByteOrder) {
    std::mt19937 random(20240601);
    const std::string alphabet = "AaBb.0\x01\xFF\x7F"s + '\0';
    const std::vector<std::string> stems = {
        "", "R50.SOFT.", "R50.SOFT.DOS.", "NODELIST", "PASCAL.SOURCES.TURBO.", "\xFF\xFF"};
    std::vector<std::string> expected;
    std::string config = "# generated\n";
    for (int i = 0; i < 60000; ++i) {
        std::string name = stems[random() % stems.size()];
        const std::size_t extra = random() % 14;
        for (std::size_t k = 0; k < extra; ++k) {
            name += alphabet[random() % alphabet.size()];
        }
        if (name.empty()) {
            name = "E";
        }
        if (i % 50 == 0 && !expected.empty()) {
            name = expected[random() % expected.size()]; // duplicates
        }
        if (i % 5000 == 0) {
            for (int k = 0; k < 40; ++k) { // a run of equal long names
                expected.push_back("PASCAL.SOURCES.TURBO.UNITS.ALL");
                config += "filearea PASCAL.SOURCES.TURBO.UNITS.ALL /x\n";
            }
        }
        expected.push_back(name);
        config += (i % 3 == 0 ? "FileArea\t" : "filearea ") + name + " /var/spool/x -p\n";
    }
    write("main.cfg", config);

    const EchoList list = EchoList::load("main.cfg", dir.str());
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(list.problems().empty());
    ASSERT_EQ(list.size(), expected.size());
    EXPECT_TRUE(namesOf(list) == expected); // a failure printout of 60000 names helps nobody
}

// ---------------------------------------------------------------------------------------------

TEST(IsUueNameTest, OnlyTheUueDotFamilyInAnyCase) {
    const std::pair<std::string_view, bool> cases[] = {
        {"UUE.PICS", true}, {"uue.pics", true}, {"Uue.", true},      {"uUe.X", true},
        {"UUE", false},     {"UUEPICS", false}, {"UUE_PICS", false}, {"XUUE.PICS", false},
        {"UU.E", false},    {"", false},        {"VUE.PICS", false}, {"UUE,PICS", false},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(isUueName(name), expected) << name;
    }
}

} // namespace
} // namespace dresk::test