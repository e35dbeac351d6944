#include "journal/JournalWriter.h"
#include "journal/SendHistory.h"
#include "support/CaseName.h"
#include "support/ReadOnly.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace dresk::test {
namespace {

JournalEntry entry(std::string path, std::string description = "a file",
                   Outcome outcome = Outcome::Sent) {
    return {"2024-03-01 12:05:09",
            outcome,
            outcome == Outcome::Failed ? "exit status 1" : "",
            "R50.SOFT",
            std::move(path),
            1234,
            0xCBF43926,
            outcome == Outcome::Sent,
            std::move(description)};
}

// Waits for a child of the test and gives its exit status, or -1 when it did not exit.
int exitStatusOf(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class JournalWriterTest : public ::testing::Test {
protected:
    test::TempDir dir;
    const std::string journal = dir.file("dresk.log");
};

TEST_F(JournalWriterTest, AppendsOneLinePerEntryAfterWhatTheFileHeld) {
    const std::string before = "a line someone else wrote\nand another\n";
    test::writeFile(journal, before);

    JournalWriter writer;
    ASSERT_EQ(writer.open(journal), 0);
    const JournalEntry first = entry("/out/one.zip", "", Outcome::Failed);
    JournalEntry second = entry("/out/two.zip");
    second.when.clear();
    const std::string earliest = journalTime(std::time(nullptr));
    ASSERT_EQ(writer.append(first), 0);
    ASSERT_EQ(writer.append(second), 0);
    const std::string latest = journalTime(std::time(nullptr));
    EXPECT_EQ(writer.sync(), 0);

    const std::string text = test::readFile(journal);
    ASSERT_EQ(text.substr(0, before.size()), before);
    const std::string firstLine = formatLine(first);
    ASSERT_EQ(text.substr(before.size(), firstLine.size()), firstLine);

    // The entry without a time was stamped with the time it was written.
    const auto written = parseLine(text.substr(before.size() + firstLine.size()));
    ASSERT_TRUE(written.has_value());
    EXPECT_GE(written->when, earliest);
    EXPECT_LE(written->when, latest);
    second.when = written->when;
    EXPECT_EQ(*written, second);
}

// How the journal ends, when its writer is opened and when the line is written: a piece of a
// line there is ended first, so that it is one damaged line and the new line reads back.
struct JournalEndCase {
    std::string name;
    std::string atOpen;     // the journal when the writer opens it
    std::string afterOpen;  // what another writer appends before our line
    std::string breakAdded; // what our writer puts before its line: a line feed, or nothing
    std::size_t corrupt;
    std::size_t foreign;
};

class JournalEndTest : public ::testing::TestWithParam<JournalEndCase> {};

TEST_P(JournalEndTest, TheNewLineReadsBackWhateverTheJournalEndedIn) {
    const JournalEndCase& c = GetParam();
    test::TempDir dir;
    const std::string journal = dir.file("dresk.log");
    if (!c.atOpen.empty())
        test::writeFile(journal, c.atOpen);
    JournalWriter writer;
    ASSERT_EQ(writer.open(journal), 0);
    if (!c.afterOpen.empty()) {
        std::ofstream other(journal, std::ios::binary | std::ios::app);
        other << c.afterOpen;
    }
    const JournalEntry written = entry("/out/new.zip");
    ASSERT_EQ(writer.append(written), 0);

    EXPECT_EQ(test::readFile(journal), c.atOpen + c.afterOpen + c.breakAdded + formatLine(written));
    const SendHistory history = SendHistory::read(journal);
    ASSERT_GE(history.size(), 1u);
    EXPECT_EQ(history.newest(0).toEntry(), written);
    EXPECT_EQ(history.corruptLines(), c.corrupt);
    EXPECT_EQ(history.foreignLines(), c.foreign);
}

const std::string kWhole = formatLine(entry("/out/old.zip"));
// A line of ours cut short, as a kill or a full disk leaves it.
const std::string kTorn = kWhole.substr(0, 50);

INSTANTIATE_TEST_SUITE_P(
    Cases, JournalEndTest,
    ::testing::Values(
        JournalEndCase{"no journal yet", "", "", "", 0, 0},
        JournalEndCase{"whole lines", kWhole, "", "", 0, 0},
        JournalEndCase{"a torn line", kWhole + kTorn, "", "\n", 1, 0},
        JournalEndCase{"only a torn line", kTorn, "", "\n", 1, 0},
        JournalEndCase{"a foreign line without its line feed", "notes", "", "\n", 0, 1},
        // Left by another writer while ours was open.
        JournalEndCase{"a line torn after the writer opened", kWhole, kTorn, "\n", 1, 0}),
    test::caseName<JournalEndCase>);

TEST_F(JournalWriterTest, RefusesAnEntryItCouldNotWriteWholeAndWritesNothing) {
    JournalWriter writer;
    ASSERT_EQ(writer.open(journal), 0);
    JournalEntry badTime = entry("/out/a.zip");
    badTime.when = "yesterday";
    EXPECT_EQ(writer.append(badTime), EINVAL);

    // A line of exactly the longest length is written; a byte more is refused.
    const JournalEntry shortest = entry("/out/b.zip", "");
    const std::size_t room = kJournalMaxLine - formatLine(shortest).size();
    EXPECT_EQ(writer.append(entry("/out/b.zip", std::string(room + 1, 'x'))), EMSGSIZE);
    EXPECT_EQ(test::readFile(journal), "");

    const JournalEntry longest = entry("/out/b.zip", std::string(room, 'x'));
    ASSERT_EQ(writer.append(longest), 0);
    EXPECT_EQ(test::readFile(journal), formatLine(longest));
}

TEST_F(JournalWriterTest, FollowsAJournalMovedAwayOrDeletedWhileOpen) {
    const JournalEntry first = entry("/out/one.zip");
    const JournalEntry second = entry("/out/two.zip");
    const JournalEntry third = entry("/out/three.zip");
    JournalWriter writer;
    ASSERT_EQ(writer.open(journal), 0);
    ASSERT_EQ(writer.append(first), 0);

    std::filesystem::rename(journal, journal + ".1");
    ASSERT_EQ(writer.append(second), 0);
    EXPECT_EQ(test::readFile(journal + ".1"), formatLine(first));
    EXPECT_EQ(test::readFile(journal), formatLine(second));

    std::filesystem::remove(journal);
    ASSERT_EQ(writer.append(third), 0);
    EXPECT_EQ(test::readFile(journal), formatLine(third));
}

TEST_F(JournalWriterTest, AJournalThatCannotBeWrittenGivesAnErrorNeverAnException) {
    JournalWriter unopened;
    EXPECT_EQ(unopened.append(entry("/out/a.zip")), EBADF);
    EXPECT_EQ(unopened.sync(), EBADF);

    std::filesystem::create_directory(dir.file("folder"));
    JournalWriter onFolder;
    EXPECT_EQ(onFolder.open(dir.file("folder")), EISDIR);
    EXPECT_FALSE(onFolder.isOpen());

    JournalWriter missingFolder;
    EXPECT_EQ(missingFolder.open(dir.file("gone/dresk.log")), ENOENT);

    test::writeFile(journal, "kept\n");
    JournalWriter opened;
    ASSERT_EQ(opened.open(journal), 0);
    {
        test::ReadOnly readOnly(journal);
        if (!readOnly.effective())
            GTEST_SKIP() << "no way to make a file read-only for this user here";
        JournalWriter refused;
        int openError = 0;
        int appendError = 0;
        EXPECT_NO_THROW(openError = refused.open(journal));
        EXPECT_NO_THROW(appendError = opened.append(entry("/out/a.zip")));
        EXPECT_NE(openError, 0);
        EXPECT_NE(appendError, 0);
    }
    EXPECT_EQ(test::readFile(journal), "kept\n");
    // Once the file may be written again, so is the next line.
    ASSERT_EQ(opened.append(entry("/out/b.zip")), 0);
    EXPECT_EQ(test::readFile(journal), "kept\n" + formatLine(entry("/out/b.zip")));
}

TEST_F(JournalWriterTest, TwoProcessesAppendingAtOnceNeverInterleaveTheirLines) {
    constexpr int kLines = 1500;
    // Lines from a few bytes to about 12 KiB, so that a line split over two writes would
    // show.
    auto description = [](int writer, int i) {
        return "writer " + std::to_string(writer) + " line " + std::to_string(i) + " " +
               std::string(static_cast<std::size_t>((i * 7919) % 12000), writer ? 'b' : 'a');
    };

    std::vector<pid_t> children;
    for (int w = 0; w < 2; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            JournalWriter writer;
            int failed = writer.open(journal);
            for (int i = 0; i < kLines && failed == 0; ++i)
                failed = writer.append(entry("/out/" + std::to_string(w), description(w, i)));
            ::_exit(failed == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children)
        EXPECT_EQ(exitStatusOf(pid), 0);

    const SendHistory history = SendHistory::read(journal);
    EXPECT_EQ(history.skippedLines(), 0u);
    ASSERT_EQ(history.size(), 2u * kLines);
    // Each writer's lines are all there, in the order it wrote them.
    int next[2] = {0, 0};
    for (std::size_t i = 0; i < history.size(); ++i) {
        const int w = history[i].path == "/out/1" ? 1 : 0;
        ASSERT_EQ(history[i].description, description(w, next[w])) << "line " << i;
        ++next[w];
    }
    EXPECT_EQ(next[0], kLines);
    EXPECT_EQ(next[1], kLines);
}

TEST_F(JournalWriterTest, AfterAWriteThatStoppedShortOnlyTheBrokenLineIsLost) {
    const JournalEntry first = entry("/out/first.zip");
    const JournalEntry broken = entry("/out/broken.zip", std::string(3000, 'x'));
    const JournalEntry third = entry("/out/third.zip");

    // The file size limit makes the kernel write only part of the second line, as a full
    // disk would. The child alone gets the limit.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        JournalWriter writer;
        int failures = writer.open(journal) == 0 ? 0 : 1;
        failures |= writer.append(first) == 0 ? 0 : 2;
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit old = limit;
        limit.rlim_cur = formatLine(first).size() + 100;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        failures |= writer.append(broken) == ENOSPC ? 0 : 4;
        ::setrlimit(RLIMIT_FSIZE, &old);
        failures |= writer.append(third) == 0 ? 0 : 8;
        ::_exit(failures);
    }
    EXPECT_EQ(exitStatusOf(pid), 0);

    const std::string text = test::readFile(journal);
    EXPECT_EQ(text.size(), formatLine(first).size() + 100 + 1 + formatLine(third).size());
    const SendHistory history = SendHistory::read(journal);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].toEntry(), first);
    EXPECT_EQ(history[1].toEntry(), third);
    EXPECT_EQ(history.corruptLines(), 1u);
}

// Writers killed at random moments, a few hundred times, one after the other on one journal:
// every line append() reported as written reads back, whatever piece a kill left before it.
TEST_F(JournalWriterTest, EveryLineReportedWrittenReadsBackAfterKillsAtRandomMoments) {
    constexpr int kKills = 300;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto pathOf = [](int run, std::uint32_t line) {
        return "/out/" + std::to_string(run) + "-" + std::to_string(line);
    };

    std::vector<std::string> reported;
    for (int run = 0; run < kKills; ++run) {
        int report[2];
        ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
        const unsigned lineSeed = static_cast<unsigned>(random());
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(report[0]);
            std::mt19937 lengths(lineSeed);
            JournalWriter writer;
            if (writer.open(journal) != 0)
                ::_exit(1);
            for (std::uint32_t line = 0;; ++line) {
                // Up to 8 KiB, so that many lines cross a page, where a kill can cut a write.
                const std::string description(lengths() % 8192, 'x');
                if (writer.append(entry(pathOf(run, line), description)) == 0 &&
                    ::write(report[1], &line, sizeof line) != sizeof line)
                    ::_exit(2);
            }
        }
        ::close(report[1]);
        // Once the writer has written its first line, the kill comes at a random moment.
        std::uint32_t line = 0;
        if (::read(report[0], &line, sizeof line) == sizeof line) {
            reported.push_back(pathOf(run, line));
            ::usleep(static_cast<useconds_t>(random() % 500)); // microseconds
        }
        ::kill(pid, SIGKILL);
        while (::read(report[0], &line, sizeof line) == sizeof line)
            reported.push_back(pathOf(run, line));
        ::close(report[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;
    }

    const SendHistory history = SendHistory::read(journal);
    std::set<std::string_view> read;
    for (std::size_t i = 0; i < history.size(); ++i)
        read.insert(history[i].path);
    std::size_t lost = 0;
    for (const std::string& path : reported)
        lost += read.count(path) == 0 ? 1 : 0;
    EXPECT_GT(reported.size(), 0u);
    EXPECT_EQ(lost, 0u) << "of " << reported.size() << " lines reported as written";
    // Each kill leaves at most one piece of a line.
    EXPECT_LE(history.corruptLines(), static_cast<std::size_t>(kKills));
    EXPECT_EQ(history.foreignLines(), 0u);
}

} // namespace
} // namespace dresk::test
