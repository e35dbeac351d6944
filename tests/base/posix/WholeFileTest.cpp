#include "base/WholeFile.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dresk::test {
namespace {

// These tests kill writers at random moments and hold a temporary file's lock as its writer
// holds it here, so they are of the POSIX side.

// The pid of a process that has ended and been reaped.
pid_t deadPid() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

std::string settingsWith(const std::string& last) {
    return "; kept\n[path]\nconfig=/c\nlast=" + last + "\n[options]\npref_fecho=E\n";
}

// The whole text of the file at path, or what went wrong.
std::string readWhole(const std::string& path) {
    const WholeFileRead file = readWholeFile(path);
    if (file.status != WholeFileRead::Status::Read)
        return "(unread: " + std::to_string(file.error) + ")";
    return file.text;
}

struct KilledWriterCase {
    const char* name;
    Staging staging;
};

class KilledWriter : public ::testing::TestWithParam<KilledWriterCase> {};

// A writer killed at random moments: readers meanwhile see the old file or the new one,
// never a part; afterwards dresk.ini holds one of the texts written, and a temporary file
// it left (only possible in the moment between naming the temporary file and renaming it)
// goes with the next write.
TEST_P(KilledWriter, LeavesTheOldOrTheNewFileAndNothingElse) {
    TempDir dir;
    const std::string path = dir.file("dresk.ini");
    const std::string padding(3000, 'p');
    const std::string a = settingsWith("/dir/a/" + padding);
    const std::string b = settingsWith("/dir/b/" + padding);
    writeFile(path, a);
    const Staging staging = GetParam().staging;

    std::mt19937 random(12345);
    int leftBehind = 0;
    for (int round = 0; round < 40; ++round) {
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            try {
                for (int i = 0;; ++i)
                    if (replaceWholeFile(path, i % 2 ? a : b, 0644, staging) != Replacement::Done)
                        break;
            } catch (...) {
            }
            ::_exit(3); // a writer that stops by itself was not killed at a random point
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(100, 6000)(random));
        for (int reads = 0; reads < 20; ++reads) {
            const std::string value = readWhole(path);
            ASSERT_TRUE(value == a || value == b) << "read " << value.size() << " bytes";
        }
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

        const std::string last = readWhole(path);
        ASSERT_TRUE(last == a || last == b) << "read " << last.size() << " bytes";

        auto others = dir.names();
        others.erase("dresk.ini");
        ASSERT_LE(others.size(), 1u);
        for (const auto& name : others)
            EXPECT_TRUE(name.starts_with(".dresk.ini." + std::to_string(writer) + ".")) << name;
        leftBehind += static_cast<int>(others.size());

        EXPECT_EQ(replaceWholeFile(path, last, 0644, staging), Replacement::Done);
        ASSERT_EQ(dir.names(), std::set<std::string>{"dresk.ini"});
    }
    RecordProperty("leftBehind", leftBehind);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, KilledWriter,
    ::testing::Values(KilledWriterCase{"unnamed temporary file", Staging::Unnamed},
                      // Where the file system has no O_TMPFILE, the temporary file has a name
                      // throughout.
                      KilledWriterCase{"named temporary file", Staging::Named}),
    test::caseName<KilledWriterCase>);

// A write removes the temporary files of dresk.ini whose writer has ended and whose lock
// nobody holds, and nothing else.
TEST(StaleTemporaries, OnlyThoseOfEndedWritersGo) {
    TempDir dir;
    const std::string path = dir.file("dresk.ini");
    writeFile(path, "[path]\nlast=/a\n");
    const std::string ended = std::to_string(deadPid());
    const std::string living = std::to_string(::getpid());

    const std::string stale = ".dresk.ini." + ended + ".a1B2c3";
    const std::string locked = ".dresk.ini." + ended + ".Locked";
    const std::set<std::string> kept = {
        "dresk.ini",
        locked,                             // its lock shows a writer, whatever its pid
        ".dresk.ini." + living + ".a1B2c3", // just made, not yet locked by its writer
        ".dresk.ini.Xy12Ab",                // no pid
        ".dresk.ini.bak",                   // the user's own
        ".dresk.ini." + ended + ".a1B2c3d", // a longer suffix than temporary files have
        ".dresk.ini." + ended + "x.a1B2c3", // no number
        ".other.ini." + ended + ".a1B2c3",  // another file's
        "dresk.ini." + ended + ".a1B2c3",   // not hidden
    };
    for (const auto& name : kept)
        if (name != "dresk.ini")
            writeFile(dir.file(name), "x");
    writeFile(dir.file(stale), "x");
    const int holder = ::open(dir.file(locked).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    EXPECT_EQ(replaceWholeFile(path, "[path]\nlast=/b\n", std::nullopt), Replacement::Done);
    ::close(holder);

    EXPECT_EQ(dir.names(), kept);
    EXPECT_EQ(readFile(path), "[path]\nlast=/b\n");
}

} // namespace
} // namespace dresk::test