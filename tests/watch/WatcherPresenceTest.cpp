/*
 * Checks what a watcher leaves in its profile for others to see: a lock that shows it is running,
 * and a log of its events. The lock is tried within one process and then across a fork, where the
 * holder is killed without a chance to clean up. The log is written through FileWatchLog and read
 * back from its file, including damaged lines and the change to a new file once it has grown too
 * large.
 */
#include "watch/WatcherPresence.h"
#include "watch/WatchEventLog.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace dresk::test {
namespace {

TEST(WatcherPresence, IsTheLockOfARunningWatcherAndGoesWithIt) {
    TempDir profile;
    EXPECT_FALSE(watcherPresence(profile.str()).running) << "never watched";
    {
        const WatcherLock lock(profile.str());
        ASSERT_TRUE(lock.held());
        const WatcherPresence seen = watcherPresence(profile.str());
        EXPECT_TRUE(seen.running);
        EXPECT_EQ(seen.pid, ::getpid());
        // A second watcher of the same profile is refused and told who holds it.
        const WatcherLock second(profile.str());
        // Both locks belong to this one process, so the refusal has to work between two holders in
        // a process, not only between processes. An error of 0 tells this refusal from a failure
        // to lock.
        EXPECT_FALSE(second.held());
        EXPECT_EQ(second.error(), 0);
        EXPECT_EQ(second.other().pid, ::getpid());
        // Looking does not take the lock away from the holder.
        EXPECT_TRUE(watcherPresence(profile.str()).running);
    }
    EXPECT_FALSE(watcherPresence(profile.str()).running) << "ended with its holder";
    EXPECT_TRUE(WatcherLock(profile.str()).held()) << "and can be taken again";
}

TEST(WatcherPresence, AKilledWatcherIsNotTakenForARunningOne) {
    TempDir profile;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const WatcherLock lock(profile.str());
        const char held = lock.held() ? '1' : '0';
        // The byte is sent only after the lock was tried. The parent's read() waits for it, so the
        // parent cannot look too early.
        [[maybe_unused]] const ssize_t ignored = ::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(held, '1');
    const WatcherPresence running = watcherPresence(profile.str());
    EXPECT_TRUE(running.running);
    EXPECT_EQ(running.pid, child);
    ::kill(child, SIGKILL);
    // kill() does not wait for the child to end. Without waitpid() the lock might still be held at
    // the next look.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(watcherPresence(profile.str()).running);
}

TEST(WatchEventLog, KeepsTheLastEventsForTheWindow) {
    TempDir profile;
    EXPECT_TRUE(readLastWatchEvents(profile.str(), 10).empty());
    FileWatchLog log(profile.str(), nullptr);
    log.event(WatchLog::Event::Started, {}, {}, "process 42");
    // The tab here and the line break below would split a record in a file of tab-separated lines,
    // so both must come back unchanged.
    log.event(WatchLog::Event::Sent, "nodelist", "/in/a\tb.zip", "into R50.NODELIST, deleted");
    log.event(WatchLog::Event::HeldBack, "nodelist", "/in/c.zip", "two\nlines");

    // Two of the three events are asked for: the oldest is dropped, and the rest come oldest
    // first.
    const std::vector<WatchEventRecord> last = readLastWatchEvents(profile.str(), 2);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].event, WatchLog::Event::Sent);
    EXPECT_EQ(last[0].rule, "nodelist");
    EXPECT_EQ(last[0].path, "/in/a\tb.zip");
    EXPECT_EQ(last[0].detail, "into R50.NODELIST, deleted");
    EXPECT_EQ(last[1].event, WatchLog::Event::HeldBack);
    EXPECT_EQ(last[1].detail, "two\nlines");
    // A date and time such as 2026-12-17 10:00:00 has 19 characters.
    EXPECT_EQ(last[1].when.size(), 19u);

    // A line cut short, or one of another program, is left out.
    const std::string path = watchEventsPath(profile.str());
    writeFile(path, readFile(path) + "not an event\n2026-12-17 10:00:00\tsent\tx");
    EXPECT_EQ(readLastWatchEvents(profile.str(), 10).size(), 3u);
}

TEST(WatchEventLog, StartsAnewPastItsSizeAndStillShowsWhatCameJustBefore) {
    TempDir profile;
    FileWatchLog log(profile.str(), nullptr);
    const std::string detail(1000, 'x');
    std::size_t written = 0;
    while (!std::filesystem::exists(watchEventsPath(profile.str()) + ".1")) {
        log.event(WatchLog::Event::Failed, "r", "/in/" + std::to_string(written), detail);
        ++written;
        // Each event takes over 1000 bytes, so the old file should appear long before ten times
        // the kept size is written; the bound ends a loop that would otherwise fill the disk.
        ASSERT_LT(written, 10 * kWatchEventsKept / detail.size()) << "never started anew";
    }
    EXPECT_LE(std::filesystem::file_size(watchEventsPath(profile.str()) + ".1"),
              kWatchEventsKept + 2 * detail.size());
    // The loop ends with the event that brought the old file, so the new one holds at most that
    // event and the reader must go back to the old one for the others. After 5 events, the three
    // are /in/2 to /in/4.
    const std::vector<WatchEventRecord> last = readLastWatchEvents(profile.str(), 3);
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[2].path, "/in/" + std::to_string(written - 1));
    EXPECT_EQ(last[0].path, "/in/" + std::to_string(written - 3));
}

} // namespace
} // namespace dresk::test
