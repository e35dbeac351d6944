#include "browse/DirectoryListing.h"
#include "Utf8Locale.h"
#include "support/CaseName.h"
#include "support/Privet.h"
#include "support/TempDir.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dresk::test {
namespace {

class DirectoryListingTest : public test::Utf8Locale {
protected:
    void SetUp() override {
        Utf8Locale::SetUp();
        for (const char* name : {"b.txt", ".hidden", "A.zip", "README", "readme", "Отчёт.txt"})
            test::writeFile(dir.file(name), "");
        test::writeFile(dir.file(test::kPrivetCp866 + ".ZIP"), "");
        for (const char* name : {"sub", ".git", "Z.dir.zip"})
            ASSERT_EQ(::mkdir(dir.file(name).c_str(), 0755), 0) << name;
        ASSERT_EQ(::symlink("sub", dir.file("to-dir").c_str()), 0);
        ASSERT_EQ(::symlink("b.txt", dir.file("to-file").c_str()), 0);
        ASSERT_EQ(::symlink("missing", dir.file("dangling").c_str()), 0);
        ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
    }

    test::TempDir dir;
};

TEST_F(DirectoryListingTest, ListsAllButDirectoriesByteForByteInOrder) {
    const std::vector<std::string> expected = {
        ".hidden", "A.zip",  "b.txt",   "dangling",  "pipe",
        "README",  "readme", "to-file", "Отчёт.txt", test::kPrivetCp866 + ".ZIP"};
    EXPECT_EQ(listDirectory(dir.str(), FileMask("*.*")), expected);
    EXPECT_EQ(listDirectory(dir.str() + "/", FileMask("*")), expected);
}

TEST_F(DirectoryListingTest, KeepsOnlyWhatTheMaskAdmits) {
    EXPECT_EQ(listDirectory(dir.str(), FileMask("*.zip")),
              (std::vector<std::string>{"A.zip", test::kPrivetCp866 + ".ZIP"}));
    EXPECT_EQ(listDirectory(dir.str(), FileMask("*.txt;read*")),
              (std::vector<std::string>{"b.txt", "README", "readme", "Отчёт.txt"}));
    EXPECT_TRUE(listDirectory(dir.str(), FileMask("*.rar")).empty());
}

// ---------------------------------------------------------------------------------------------
// A directory that cannot be read is an error that says which and why.

struct UnreadableCase {
    std::string name;
    std::string relative;
    int error;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnreadableDirectoryTest : public test::Utf8Locale,
                                public ::testing::WithParamInterface<UnreadableCase> {
protected:
    test::TempDir dir;
};

TEST_P(UnreadableDirectoryTest, ThrowsWithThePathAndErrno) {
    test::writeFile(dir.file("plain"), "");
    const std::string path = dir.file(GetParam().relative);
    try {
        listDirectory(path, FileMask("*.*"));
        FAIL() << "listed " << path;
    } catch (const ListingError& error) {
        EXPECT_EQ(error.error(), GetParam().error);
        EXPECT_EQ(error.path(), path);
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, UnreadableDirectoryTest,
                         ::testing::Values(UnreadableCase{"missing", "missing", ENOENT},
                                           UnreadableCase{"a file", "plain", ENOTDIR},
                                           UnreadableCase{"below a file", "plain/sub", ENOTDIR}),
                         test::caseName<UnreadableCase>);

} // namespace
} // namespace dresk::test