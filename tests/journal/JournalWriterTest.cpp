#include "journal/JournalWriter.h"
#include "journal/SendHistory.h"
#include "support/Immutable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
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
    const std::string before = "a line someone else wrote\nand one without its line feed";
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

} // namespace
} // namespace dresk::test