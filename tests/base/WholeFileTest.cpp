#include "base/WholeFile.h"
#include "base/FileSystem.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace dresk::test {
namespace {

// What both sides of the replacement promise; how it stands up to writers killed half-way
// is in posix/WholeFileTest.cpp.

struct StagingCase {
    const char* name;
    Staging staging;
};

class Replace : public ::testing::TestWithParam<StagingCase> {};

// A new file, then its replacement, each read back whole with the bits it was given, and no
// temporary file left beside it.
TEST_P(Replace, PutsTheWholeTextInPlaceAndLeavesNothingElse) {
    TempDir dir;
    const std::string path = dir.file("dresk.ini");
    EXPECT_EQ(readWholeFile(path).status, WholeFileRead::Status::Missing);

    const std::string first = "[path]\nlast=/a\n";
    ASSERT_EQ(replaceWholeFile(path, first, 0644, GetParam().staging), Replacement::Done);
    WholeFileRead file = readWholeFile(path);
    ASSERT_EQ(file.status, WholeFileRead::Status::Read);
    EXPECT_EQ(file.text, first);
    EXPECT_EQ(file.mode, 0644u);

    // Longer, then shorter: nothing of the text before shows through.
    for (const std::string& text : {first + std::string(5000, 'x') + "\n", std::string("[a]\n")}) {
        ASSERT_EQ(replaceWholeFile(path, text, file.mode, GetParam().staging), Replacement::Done);
        EXPECT_EQ(readWholeFile(path).text, text);
    }
    EXPECT_EQ(dir.names(), std::set<std::string>{"dresk.ini"});
}

INSTANTIATE_TEST_SUITE_P(Stagings, Replace,
                         ::testing::Values(StagingCase{"unnamed", Staging::Unnamed},
                                           StagingCase{"named", Staging::Named}),
                         test::caseName<StagingCase>);

TEST(WholeFile, ReadOfADirectoryOrNothingSaysWhich) {
    TempDir dir;
    EXPECT_EQ(readWholeFile(dir.file("none")).status, WholeFileRead::Status::Missing);
    const WholeFileRead directory = readWholeFile(dir.str());
    EXPECT_EQ(directory.status, WholeFileRead::Status::Failed);
    EXPECT_NE(directory.error, 0);
    EXPECT_TRUE(directory.text.empty());
}

// Written over in place, cut to the new length, as for a directory that takes no new files.
TEST(WholeFile, RewriteInPlaceCutsToTheNewLength) {
    TempDir dir;
    const std::string path = dir.file("dresk.ini");
    const std::string old = "[path]\nlast=/a/long/path\n";
    writeFile(path, old);
    EXPECT_TRUE(rewriteWholeFile(path, "[a]\n", old));
    EXPECT_EQ(readFile(path), "[a]\n");
    EXPECT_FALSE(rewriteWholeFile(dir.file("none"), "[a]\n", ""));
    EXPECT_FALSE(rewriteWholeFile(dir.str(), "[a]\n", ""));
}

// A replacement removes the temporary files of its target whose writer has ended, and none
// of a writer that runs, nor any other file.
TEST(WholeFile, StaleTemporariesOfEndedWritersGo) {
    TempDir dir;
    const std::string path = dir.file("dresk.ini");
    long ended = 999996;
    while (processExists(ended))
        ended += 4;
    const std::string living = std::to_string(currentProcessId());
    const std::set<std::string> kept = {
        "dresk.ini",
        ".dresk.ini." + living + ".a1B2c3", // just made, not yet locked by its writer
        ".dresk.ini.bak",                   // the user's own
        ".other.ini." + std::to_string(ended) + ".a1B2c3", // another file's
    };
    for (const auto& name : kept)
        writeFile(dir.file(name), "x");
    writeFile(dir.file(".dresk.ini." + std::to_string(ended) + ".a1B2c3"), "x");

    ASSERT_EQ(replaceWholeFile(path, "[a]\n", std::nullopt), Replacement::Done);
    EXPECT_EQ(dir.names(), kept);
    EXPECT_EQ(readFile(path), "[a]\n");
}

} // namespace
} // namespace dresk::test
