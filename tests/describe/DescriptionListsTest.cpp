#include "describe/DescriptionLists.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace dresk::test {
namespace {

struct ListCase {
    std::string name;
    std::string content;
    std::string fileName;
    std::optional<std::string> expected;
};

class FilesBbsTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(FilesBbsTest, FindsTheEntry) {
    const ListCase& c = GetParam();
    EXPECT_EQ(findInFilesBbs(c.content, c.fileName), c.expected);
}

const std::string kFilesBbs = "-------- Utilities --------\r\n"
                              "README.TXT  Read me first\r\n"
                              "FOO.ZIP     Foo tool v1.0\r\n"
                              "            | second line\r\n"
                              "\t+third line\r\n"
                              "BAR.ZIP     Bar tool\r\n"
                              "            | bar's own line\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FilesBbsTest,
    ::testing::Values(
        ListCase{"continuation lines join", kFilesBbs, "FOO.ZIP",
                 "Foo tool v1.0\n second line\nthird line"},
        ListCase{"name without regard to case", kFilesBbs, "foo.zip",
                 "Foo tool v1.0\n second line\nthird line"},
        ListCase{"entry without continuation", kFilesBbs, "README.TXT", "Read me first"},
        ListCase{"last entry", kFilesBbs, "BAR.ZIP", "Bar tool\n bar's own line"},
        ListCase{"absent name", kFilesBbs, "BAZ.ZIP", std::nullopt},
        ListCase{"indented text continues without a mark",
                 "FOO.ZIP Foo\n   plain text\n   | marked\nBAR.ZIP Bar\n", "FOO.ZIP",
                 "Foo\nplain text\n marked"},
        ListCase{"a line of blanks ends the entry", "FOO.ZIP Foo\n   \n   not ours\n", "FOO.ZIP",
                 "Foo"},
        ListCase{"date time and size columns",
                 "2ALL.ZIP  12/15/2010 06:34 PM  11258 Bytes\r\n"
                 "                                 2all v1.00\r\n"
                 "                                 The premise\r\n"
                 "4BTMUTIL.ZIP  12/16/2010 08:17 PM  6005 Bytes\r\n",
                 "2all.zip", "\n2all v1.00\nThe premise"},
        ListCase{"size then date", "FOO.ZIP    11258  12-15-10  Foo tool\n", "FOO.ZIP", "Foo tool"},
        ListCase{"counter, date and size", "FOO.ZIP  [ 3]  2010-12-15  1,024K  Foo tool\n",
                 "FOO.ZIP", "Foo tool"},
        ListCase{"time with its own suffix", "FOO.ZIP  15.12.2010  6:34pm  Foo tool\n", "FOO.ZIP",
                 "Foo tool"},
        ListCase{"a number that starts the text stays", "FOO.ZIP  100 free fonts\n", "FOO.ZIP",
                 "100 free fonts"},
        ListCase{"a size with its unit", "FOO.ZIP  64K  Foo tool\n", "FOO.ZIP", "Foo tool"},
        ListCase{"longer name is another file", "FOO.ZIPX Other\nFOO.ZIP Right\n", "FOO.ZIP",
                 "Right"},
        ListCase{"first entry wins", "FOO.ZIP First\nFOO.ZIP Second\n", "FOO.ZIP", "First"},
        ListCase{"tab after the name", "FOO.ZIP\tTabbed\n", "FOO.ZIP", "Tabbed"},
        ListCase{"name in quotes", "\"My File.zip\"  Long name\n", "my file.zip", "Long name"},
        ListCase{"entry without a description", "FOO.ZIP\n", "FOO.ZIP", ""},
        ListCase{"indented name is no entry", "  FOO.ZIP not an entry\n", "FOO.ZIP", std::nullopt},
        ListCase{"nothing after Ctrl-Z",
                 "A.ZIP a\r\n\x1A"
                 "FOO.ZIP hidden\r\n",
                 "FOO.ZIP", std::nullopt},
        ListCase{"letters beyond ASCII compared as bytes", "\x8F.ZIP upper\n", "\xAF.ZIP",
                 std::nullopt},
        ListCase{"empty name", "FOO.ZIP x\n", "", std::nullopt}),
    caseName<ListCase>);

class DescriptIonTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(DescriptIonTest, FindsTheEntry) {
    const ListCase& c = GetParam();
    EXPECT_EQ(findInDescriptIon(c.content, c.fileName), c.expected);
}

const std::string kDescriptIon = "readme.txt Read me first\r\n"
                                 "\"My Long File.zip\" The long one\r\n"
                                 "foo.zip Foo tool\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptIonTest,
    ::testing::Values(
        ListCase{"plain name", kDescriptIon, "foo.zip", "Foo tool"},
        ListCase{"quoted name with blanks", kDescriptIon, "My Long File.zip", "The long one"},
        ListCase{"quoted name without regard to case", kDescriptIon, "MY LONG FILE.ZIP",
                 "The long one"},
        ListCase{"a word of a quoted name is no name", kDescriptIon, "My", std::nullopt},
        ListCase{"absent name", kDescriptIon, "bar.zip", std::nullopt},
        ListCase{"other programs' data after Ctrl-D",
                 "foo.zip Foo\x04\x01\x02"
                 "data\r\n",
                 "foo.zip", "Foo"},
        ListCase{"several lines", "foo.zip Line one\\nLine two\x04\xC2\r\n", "foo.zip",
                 "Line one\nLine two"},
        ListCase{"backslash n in a one-line description", "foo.zip C:\\new\r\n", "foo.zip",
                 "C:\\new"},
        ListCase{"first entry wins", "foo.zip First\nFOO.ZIP Second\n", "Foo.Zip", "First"}),
    caseName<ListCase>);

} // namespace
} // namespace dresk::test