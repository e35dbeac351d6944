/*
 * Replaces and removes whole sections of an INI file on disk and compares the result byte for
 * byte, so that a lost comment, a respelled name or a changed line ending shows. The table-driven
 * tests write kFixture into a fresh folder, make one change through SettingsFile and match the
 * whole file against the text expected. The tests after each table cover what does not fit it:
 * repeated keys, an added section taken away again, a missing file, refused writes and a file
 * whose reading fails.
 */
#include "settings/SettingsFile.h"
#include "support/CaseName.h"
#include "support/ReadOnly.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace dresk::test {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Comments before, inside and after the sections, a blank line between them, CRLF endings:
// everything a whole-section change must leave as it was.
const std::string kFixture = "; dresk settings\r\n"
                             "[path]\r\n"
                             "config=/etc/c\r\n"
                             "\r\n"
                             "[watch.a]\r\n"
                             "; incoming nodelists\r\n"
                             "dir=/in\r\n"
                             "echo=R50.NODELIST\r\n"
                             "junk=1\r\n"
                             "; the folder of b\r\n"
                             "[watch.b]\r\n"
                             "dir=/b\r\n";

// One replacement of a section of kFixture. The expected text is the whole file, so a change
// outside the section fails the case too.
struct SectionCase {
    const char* name;
    const char* section;
    // The full content the section is to have, not a list of changes: a key of the file that is
    // not listed here loses its line. That is why the second case lists junk=1 in order to keep
    // it.
    Entries entries;
    std::string expected;
};

// Holds no state and exists to carry the parameter. The plain tests below can share its name,
// because the instantiated suite is called Fixture/SectionWrite.
class SectionWrite : public ::testing::TestWithParam<SectionCase> {};

TEST_P(SectionWrite, ChangesOnlyThatSection) {
    TempDir dir;
    const auto& c = GetParam();
    const std::string path = dir.file("dresk.ini");
    writeFile(path, kFixture);
    ASSERT_TRUE(SettingsFile(path).writeSection(c.section, c.entries));
    EXPECT_EQ(readFile(path), c.expected);
    for (const auto& [key, value] : c.entries)
        EXPECT_EQ(SettingsFile(path).read(c.section, key, "<none>"), value) << key;
}

// In the first case junk is not among the entries, so its line goes, while the comments in the
// section stay, even the one right after junk. In the second, WATCH.A and DIR find [watch.a] and
// dir, and the file keeps its own spelling.
INSTANTIATE_TEST_SUITE_P(
    Fixture, SectionWrite,
    ::testing::Values(
        SectionCase{"keys not given go, comments stay",
                    "watch.a",
                    {{"dir", "/new"}, {"echo", "R50.NODELIST"}},
                    "; dresk settings\r\n[path]\r\nconfig=/etc/c\r\n\r\n[watch.a]\r\n"
                    "; incoming nodelists\r\ndir=/new\r\necho=R50.NODELIST\r\n"
                    "; the folder of b\r\n[watch.b]\r\ndir=/b\r\n"},
        // A new key goes after the last line of the section, as a single write puts it.
        SectionCase{"the section and keys as the file spells them",
                    "WATCH.A",
                    {{"DIR", "/in"}, {"echo", "R50.NODELIST"}, {"junk", "1"}, {"mask", "*.zip"}},
                    "; dresk settings\r\n[path]\r\nconfig=/etc/c\r\n\r\n[watch.a]\r\n"
                    "; incoming nodelists\r\ndir=/in\r\necho=R50.NODELIST\r\njunk=1\r\n"
                    "; the folder of b\r\nmask=*.zip\r\n[watch.b]\r\ndir=/b\r\n"},
        SectionCase{"new keys after the last entry of the last section",
                    "watch.b",
                    {{"dir", "/b"}, {"settle", "5"}, {"desc", " quoted "}},
                    kFixture + "settle=5\r\ndesc=\" quoted \"\r\n"},
        SectionCase{"a new section at the end, in the file's line ending",
                    "watch.c",
                    {{"dir", "/c"}, {"echo", "X"}},
                    kFixture + "[watch.c]\r\ndir=/c\r\necho=X\r\n"}),
    caseName<SectionCase>);

// A read takes the first of two equal keys, so dropping just mask=*.a would bring mask=*.b to
// light instead of removing the key. Both lines have to go.
TEST(SectionWrite, KeyWrittenTwiceGoesWhole) {
    TempDir dir;
    const std::string path = dir.file("dresk.ini");
    writeFile(path, "[watch.a]\ndir=/a\nmask=*.a\nmask=*.b\n[x]\ny=1\n");
    ASSERT_TRUE(SettingsFile(path).writeSection("watch.a", {{"dir", "/a"}}));
    EXPECT_EQ(readFile(path), "[watch.a]\ndir=/a\n[x]\ny=1\n");
}

struct RemoveCase {
    const char* name;
    const char* section;
    std::string expected;
};

class SectionRemove : public ::testing::TestWithParam<RemoveCase> {};

// A section that is not there counts as removed: the last case expects success and an unchanged
// file.
TEST_P(SectionRemove, RemovesOnlyThatSection) {
    TempDir dir;
    const auto& c = GetParam();
    const std::string path = dir.file("dresk.ini");
    writeFile(path, kFixture);
    ASSERT_TRUE(SettingsFile(path).removeSection(c.section));
    EXPECT_EQ(readFile(path), c.expected);
}

// Unlike a replacement, a removal takes the comment between the header and the first entry along:
// "; incoming nodelists" goes with [watch.a]. The blank line before that header stays, as no other
// blank line follows the section.
INSTANTIATE_TEST_SUITE_P(
    Fixture, SectionRemove,
    ::testing::Values(
        // The comment after the last entry speaks of the next section, and stays.
        RemoveCase{"a middle section with comments in it", "Watch.A",
                   "; dresk settings\r\n[path]\r\nconfig=/etc/c\r\n\r\n"
                   "; the folder of b\r\n[watch.b]\r\ndir=/b\r\n"},
        RemoveCase{"the last section", "watch.b",
                   "; dresk settings\r\n[path]\r\nconfig=/etc/c\r\n\r\n[watch.a]\r\n"
                   "; incoming nodelists\r\ndir=/in\r\necho=R50.NODELIST\r\njunk=1\r\n"
                   "; the folder of b\r\n"},
        RemoveCase{"a missing section", "watch.c", kFixture}),
    caseName<RemoveCase>);

// What the settings window does: a rule added and removed again leaves the file as it was,
// and a blank line that parted a section from the one before is not left doubled.
TEST(SectionRemove, UndoesAnAddedSectionAndLeavesNoDoubledBlankLines) {
    TempDir dir;
    const std::string path = dir.file("dresk.ini");
    writeFile(path, kFixture);
    SettingsFile file(path);
    // The new section lands after [watch.b], at the end of the file, with no blank line put before
    // it, so removing it can give back the exact bytes.
    ASSERT_TRUE(file.writeSection("watch.new", {{"dir", "/n"}, {"echo", "E"}}));
    ASSERT_TRUE(file.removeSection("watch.new"));
    EXPECT_EQ(readFile(path), kFixture);

    // Each header here has a blank line before it. Taking out just "[b]" and "y=2" would leave two
    // blank lines in a row between x=1 and [c]; one of them must go too.
    writeFile(path, "[a]\nx=1\n\n[b]\ny=2\n\n[c]\nz=3\n");
    ASSERT_TRUE(file.removeSection("b"));
    EXPECT_EQ(readFile(path), "[a]\nx=1\n\n[c]\nz=3\n");
}

// Removing from a file that does not exist succeeds and must not create an empty one, nor leave
// any other file in the folder.
TEST(SectionRemove, MissingFileStaysMissing) {
    TempDir dir;
    ASSERT_TRUE(SettingsFile(dir.file("dresk.ini")).removeSection("watch.a"));
    EXPECT_EQ(dir.names(), std::set<std::string>{});
}

TEST(SectionWrite, RefusedWritesChangeNothing) {
    TempDir dir;
    const std::string path = dir.file("dresk.ini");
    writeFile(path, kFixture);
    SettingsFile file(path);

    // One entry that could not be read back refuses them all, the good ones before it too.
    EXPECT_FALSE(file.writeSection("watch.a", {{"dir", "/x"}, {"desc", "a\nb"}}));
    // Stored as "la=st=1", this entry would read back as the key la with the value "st=1".
    EXPECT_FALSE(file.writeSection("watch.a", {{"dir", "/x"}, {"la=st", "1"}}));
    // The section name is checked as well as the keys and values.
    EXPECT_FALSE(file.writeSection("watch]x", {{"dir", "/x"}}));
    EXPECT_EQ(readFile(path), kFixture);
    {
        // Some users, root among them, can write in spite of permission bits, so the test asks
        // whether the protection works before it relies on it.
        ReadOnly readOnly(path);
        if (!readOnly.effective())
            GTEST_SKIP() << "no way to make a file read-only for this user here";
        EXPECT_FALSE(file.writeSection("watch.a", {{"dir", "/x"}}));
        EXPECT_FALSE(file.removeSection("watch.a"));
    }
    // Covers the two refusals in the block above. A skipped test returns before it gets here.
    EXPECT_EQ(readFile(path), kFixture);
}

// A file that cannot be read whole is not replaced by what was read of it.
TEST(SectionWrite, FileReadPartOfTheWayIsNotReplaced) {
    TempDir dir;
    const std::string path = dir.file("dresk.ini");
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // Opened for reading and writing, this descriptor keeps a writer on the FIFO, so a reader that
    // has taken the bytes does not meet an end of file that would make them look like a whole
    // file.
    const int fifo = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    ASSERT_EQ(::write(fifo, kFixture.data(), kFixture.size()),
              static_cast<ssize_t>(kFixture.size()));
    EXPECT_FALSE(SettingsFile(path).removeSection("watch.a"));
    // Bytes read from a FIFO are gone, so it is filled again for the second attempt.
    ASSERT_EQ(::write(fifo, kFixture.data(), kFixture.size()),
              static_cast<ssize_t>(kFixture.size()));
    EXPECT_FALSE(SettingsFile(path).writeSection("watch.a", {{"dir", "/x"}}));
    ::close(fifo);
    // A replaced file would be a regular one under the same name; still finding a FIFO shows that
    // nothing was put in its place.
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
} // namespace dresk::test
