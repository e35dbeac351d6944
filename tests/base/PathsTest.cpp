#include "base/Paths.h"
#include "base/Platform.h"
#include "support/CaseName.h"
#include "support/Privet.h"

#include <gtest/gtest.h>

#include <string>

namespace dresk::test {
namespace {

// path with "|" where joinPath adds a separator: '/', or '\' on Windows.
struct JoinCase {
    std::string name;
    std::string dir;
    std::string entry;
    std::string path;
};

std::string joined(std::string path) {
    const char separator = platform::kWindows ? '\\' : '/';
    for (char& c : path)
        if (c == '|')
            c = separator;
    return path;
}

void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << c.name;
}

class JoinPathTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathTest, JoinsWithOneSlash) {
    EXPECT_EQ(joinPath(GetParam().dir, GetParam().entry), joined(GetParam().path));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, JoinPathTest,
    ::testing::Values(JoinCase{"root", "/", "x", "/x"},
                      JoinCase{"directory", "/var/fido/in", "a.zip", "/var/fido/in|a.zip"},
                      JoinCase{"directory with a final slash", "/var/fido/in/", "a.zip",
                               "/var/fido/in/a.zip"},
                      JoinCase{"relative directory", "in", "a.zip", "in|a.zip"},
                      JoinCase{"no directory", "", "a.zip", "a.zip"},
                      JoinCase{"bytes pass unchanged", "/files/" + test::kPrivetCp866,
                               test::kPrivetCp866 + ".zip",
                               "/files/" + test::kPrivetCp866 + "|" + test::kPrivetCp866 + ".zip"}),
    test::caseName<JoinCase>);

struct SuffixCase {
    std::string name;
    std::string file;
    std::string suffix;
};

void PrintTo(const SuffixCase& c, std::ostream* os) {
    *os << c.name;
}

class FileSuffixTest : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(FileSuffixTest, IsWhatFollowsTheLastDot) {
    EXPECT_EQ(fileSuffix(GetParam().file), GetParam().suffix);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileSuffixTest,
    ::testing::Values(SuffixCase{"one dot", "a.ZIP", "ZIP"},
                      SuffixCase{"two dots", "a.tar.gz", "gz"},
                      SuffixCase{"hidden file", ".profile", "profile"},
                      SuffixCase{"no dot", "readme", ""}, SuffixCase{"final dot", "trail.", ""},
                      SuffixCase{"bytes", "a." + test::kPrivetCp866, test::kPrivetCp866}),
    test::caseName<SuffixCase>);

struct SplitCase {
    std::string name;
    std::string path;
    std::string directory;
    std::string file;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTest, GivesDirectoryAndName) {
    EXPECT_EQ(directoryOf(GetParam().path), GetParam().directory);
    EXPECT_EQ(fileNameOf(GetParam().path), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Paths, SplitPathTest,
                         ::testing::Values(SplitCase{"nested", "/home/sysop/a.zip", "/home/sysop",
                                                     "a.zip"},
                                           SplitCase{"at the root", "/a.zip", "/", "a.zip"},
                                           SplitCase{"relative", "a.zip", ".", "a.zip"},
                                           SplitCase{"directory with a slash", "/out/", "/out", ""},
                                           SplitCase{"bytes", "/" + test::kPrivetCp866 + "/x",
                                                     "/" + test::kPrivetCp866, "x"}),
                         test::caseName<SplitCase>);

} // namespace
} // namespace dresk::test
namespace dresk::test {
namespace {

// Windows' own forms: a drive, either slash, a share.
TEST(WindowsPaths, DrivesBothSlashesAndShares) {
    if constexpr (!platform::kWindows)
        GTEST_SKIP() << "Windows' forms of paths";
    EXPECT_EQ(directoryOf("C:\\x.zip"), "C:\\");
    EXPECT_EQ(directoryOf("C:/in/x.zip"), "C:/in");
    EXPECT_EQ(fileNameOf("C:\\in/x.zip"), "x.zip");
    EXPECT_EQ(joinPath("C:", "x.zip"), "C:x.zip");
    EXPECT_EQ(joinPath("C:\\in\\", "x.zip"), "C:\\in\\x.zip");
    EXPECT_TRUE(isAbsolutePath("C:/x"));
    EXPECT_TRUE(isAbsolutePath("\\\\server\\share\\x"));
    EXPECT_FALSE(isAbsolutePath("C:x"));
    EXPECT_FALSE(isAbsolutePath("in\\x"));
}

} // namespace
} // namespace dresk::test
