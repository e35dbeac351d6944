// The watcher in this process on a clock the test moves: settle times, retry delays and the
// graces of a stop pass when the test says so, with real inotify, real files and the
// stand-in processor. The test waits for what the watcher says, or for it to sleep until a
// given deadline, never for real time to pass.
#include "watch/FolderWatcher.h"

#include "cli/RunProgram.h"
#include "journal/SendHistory.h"
#include "support/FakeKelto.h"
#include "support/ManualClock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace dresk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Event = WatchLog::Event;

// What the watcher told, for the test's thread to look at.
class KeptLog : public WatchLog {
public:
    void event(Event event, const std::string& rule, const std::string& path,
               const std::string& detail) override {
        const std::lock_guard lock(mutex_);
        entries_.push_back({event, rule, path, detail});
    }

    // How many events of this kind there were, about path, with this detail (empty: any).
    std::size_t count(Event event, const std::string& path = {},
                      const std::string& detail = {}) const {
        const std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(
            std::count_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
                return entry.event == event && (path.empty() || entry.path == path) &&
                       (detail.empty() || entry.detail == detail);
            }));
    }

    // One line per event, for a failure's message.
    std::string text() const {
        const std::lock_guard lock(mutex_);
        std::string text;
        for (const Entry& entry : entries_)
            text += std::to_string(static_cast<int>(entry.event)) + " [" + entry.rule + "] " +
                    entry.path + ": " + entry.detail + "\n";
        return text;
    }

private:
    struct Entry {
        Event event;
        std::string rule;
        std::string path;
        std::string detail;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

class ClockedWatcher : public ::testing::Test {
protected:
    ClockedWatcher() {
        fs::create_directory(in());
        writeFile(dir.file("olvane.cfg"), "filearea R50.NODELIST /a\n");
    }
    ~ClockedWatcher() override { stop(); }

    std::string in() const { return dir.file("in"); }
    std::string inFile(const std::string& name) const { return in() + "/" + name; }
    std::string journalPath() const { return dir.file("dresk.log"); }

    // *.zip of in() into R50.NODELIST, deleted once sent.
    WatchRule rule(std::chrono::seconds settle) const {
        WatchRule rule;
        rule.name = "nodelist";
        rule.directory = in();
        rule.mask = "*.zip";
        rule.echo = "R50.NODELIST";
        rule.description = "Nodelist";
        rule.deleteAfterSend = true;
        rule.settle = settle;
        return rule;
    }
    SendPlan plan() const {
        SendPlan plan;
        plan.processorPath = fakeKeltoPath();
        plan.configPath = dir.file("olvane.cfg");
        plan.workingDirectory = dir.str();
        plan.journalPath = journalPath();
        return plan;
    }

    // Runs the watcher on a thread of its own until stop(); returns once it has looked at
    // what the folder holds and sleeps.
    void start(WatchRule rule, SendPlan base) {
        watcher = std::make_unique<FolderWatcher>(
            WatchSetup{{std::move(rule)}, std::move(base), dir.str()}, log,
            FolderWatcher::Reloader{}, clock);
        thread = std::thread([this] {
            status = watcher->run();
            ended = true;
        });
        ASSERT_TRUE(waitFor([&] {
            return log.count(Event::Watching) == 1 && clock.sleepingUntil(Clock::TimePoint::max());
        })) << log.text();
    }
    void start(WatchRule rule) { start(std::move(rule), plan()); }
    void stop() {
        if (!thread.joinable())
            return;
        watcher->requestStop();
        thread.join();
        watcher.reset();
    }

    // How many runs the processor had of the file.
    long runsOf(const std::string& name) const {
        if (!fs::exists(dir.file("record")))
            return 0;
        const auto runs = readFakeKeltoRecords(dir.file("record"));
        return std::count_if(runs.begin(), runs.end(), [&](const FakeKeltoRecord& run) {
            return run.argv.at(5) == inFile(name);
        });
    }

    TempDir dir;
    ScopedEnv record{"FAKE_KELTO_RECORD", dir.file("record")};
    ManualClock clock;
    KeptLog log;
    std::unique_ptr<FolderWatcher> watcher;
    std::thread thread;
    std::atomic<int> status{-1};
    std::atomic<bool> ended{false};
};

// A file that keeps changing waits out its settle time again, and goes once, whole, only when
// its settle time has passed since the last change; one that vanishes while it settles is
// forgotten without a word.
TEST_F(ClockedWatcher, AFileGoesOnlyOnceItHasSettled) {
    start(rule(10s));
    drop(inFile("growing.zip"), "part one");
    drop(inFile("gone.zip"), "short-lived");
    fs::remove(inFile("gone.zip"));
    ASSERT_TRUE(waitFor([&] { return clock.sleepingFor(10s); })) << log.text();
    // Still written to, and never closed in between: only a look at it shows the change.
    {
        const int fd = ::open(inFile("growing.zip").c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(::write(fd, "+", 1), 1);
            clock.advance(10s);
            ASSERT_TRUE(waitFor([&] { return clock.sleepingFor(10s); }))
                << "looked at again and found changed, it settles anew\n"
                << log.text();
        }
        ::close(fd);
    }
    clock.advance(10s - 1ms);
    ASSERT_TRUE(waitFor([&] { return clock.sleepingFor(1ms); })) << log.text();
    EXPECT_EQ(log.count(Event::Settled), 0u) << log.text();
    EXPECT_EQ(runsOf("growing.zip"), 0);

    clock.advance(1ms);
    ASSERT_TRUE(waitFor([&] { return log.count(Event::Sent, inFile("growing.zip")) == 1; }))
        << log.text();
    ASSERT_TRUE(waitFor([&] { return clock.sleepingUntil(Clock::TimePoint::max()); }));
    stop();
    EXPECT_EQ(status.load(), 0);
    EXPECT_EQ(log.count(Event::Settled, inFile("growing.zip")), 1u) << log.text();
    EXPECT_EQ(runsOf("growing.zip"), 1);
    EXPECT_EQ(runsOf("gone.zip"), 0);
    EXPECT_EQ(log.text().find("gone.zip"), std::string::npos) << log.text();
    const SendHistory history = SendHistory::read(journalPath());
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1].size, std::string("part one+++++").size()) << "sent whole";
}

// A run that fails is tried again after each delay of the rule, not before, then the file is
// left in place until it changes; a changed file starts over.
TEST_F(ClockedWatcher, AFailingRunIsRetriedThenHeldBackUntilTheFileChanges) {
    const ScopedEnv fail("FAKE_KELTO_FAIL_MATCHING", "bad");
    WatchRule r = rule(0s);
    r.retries = {60s, 300s};
    start(r);
    const std::string bad = inFile("bad.zip");
    drop(bad, "version 1");
    drop(inFile("good.zip"), "fine");
    ASSERT_TRUE(waitFor([&] {
        return log.count(Event::Sent, inFile("good.zip")) == 1 && clock.sleepingFor(60s);
    })) << log.text();
    EXPECT_EQ(log.count(Event::Failed, bad, "exit status 1; it runs again in 60 s"), 1u)
        << log.text();
    EXPECT_EQ(runsOf("bad.zip"), 1);

    clock.advance(59s);
    ASSERT_TRUE(waitFor([&] { return clock.sleepingFor(1s); })) << log.text();
    EXPECT_EQ(runsOf("bad.zip"), 1) << "not before its delay";

    clock.advance(1s);
    ASSERT_TRUE(waitFor([&] { return clock.sleepingFor(300s); })) << log.text();
    EXPECT_EQ(runsOf("bad.zip"), 2);
    EXPECT_EQ(log.count(Event::Failed, bad, "exit status 1; it runs again in 300 s"), 1u)
        << log.text();

    clock.advance(300s);
    ASSERT_TRUE(waitFor([&] { return log.count(Event::HeldBack, bad) == 1; })) << log.text();
    ASSERT_TRUE(waitFor([&] { return clock.sleepingUntil(Clock::TimePoint::max()); }));
    EXPECT_EQ(runsOf("bad.zip"), 3);
    EXPECT_EQ(log.count(Event::HeldBack, bad,
                        "its run failed 3 times; it is left in place until it changes"),
              1u)
        << log.text();
    EXPECT_TRUE(fs::exists(bad)) << "never deleted unsent";

    // Its failures count from nothing again: the first delay comes back.
    drop(bad, "version 2, mended");
    ASSERT_TRUE(waitFor([&] {
        return log.count(Event::Failed, bad, "exit status 1; it runs again in 60 s") == 2 &&
               clock.sleepingFor(60s);
    })) << log.text();
    EXPECT_EQ(runsOf("bad.zip"), 4);
}

// A stop sends SIGTERM at once; a processor that ignores it gets SIGKILL once the grace has
// passed on the watcher's clock, here an hour that no real wait could bring. Nothing unsent
// is deleted.
TEST_F(ClockedWatcher, AStopKillsAProcessorThatIgnoresTermOnceItsGraceHasPassed) {
    const ScopedEnv ignore("FAKE_KELTO_IGNORE_TERM", "1");
    const ScopedEnv sleep("FAKE_KELTO_SLEEP_MS", "120000");
    const ScopedEnv ready("FAKE_KELTO_READY", dir.file("ready"));
    SendPlan base = plan();
    base.graceBeforeKill = 1h;
    start(rule(0s), base);
    drop(inFile("slow.zip"), "takes its time");
    ASSERT_TRUE(waitFor([&] { return fs::exists(dir.file("ready")); }));
    watcher->requestStop();
    // An hour at a time until the run ends: a move made before the SIGTERM went would only
    // push the grace on.
    ASSERT_TRUE(waitFor([&] {
        if (ended.load())
            return true;
        clock.advance(1h);
        return false;
    })) << "not killed";
    stop();
    EXPECT_EQ(status.load(), 0);
    EXPECT_TRUE(fs::exists(inFile("slow.zip")));
    const SendHistory history = SendHistory::read(journalPath());
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1].outcome, Outcome::Stopped);
}

// A settling file replaced by something that is no regular file (a pipe here) is forgotten
// at once, and nothing is sent when its settle time would have passed.
TEST_F(ClockedWatcher, ANameThatIsNoLongerARegularFileIsForgotten) {
    start(rule(10s));
    drop(inFile("a.zip"), "a file");
    ASSERT_TRUE(waitFor([&] { return clock.sleepingFor(10s); })) << log.text();
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    fs::rename(dir.file("pipe"), inFile("a.zip"));
    ASSERT_TRUE(waitFor([&] { return clock.sleepingUntil(Clock::TimePoint::max()); }))
        << "still settling";
    clock.advance(10s);
    ASSERT_TRUE(waitFor([&] { return clock.sleepingUntil(Clock::TimePoint::max()); }));
    stop();
    EXPECT_EQ(runsOf("a.zip"), 0);
    EXPECT_EQ(log.count(Event::Settled), 0u) << log.text();
}

} // namespace
} // namespace dresk::test
