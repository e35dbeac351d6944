// dresk-hatch --watch as a service manager runs it: real inotify in temporary folders, the
// stand-in processor, signals from outside, and the journal and the log it leaves. Its rules
// settle at once; settle times and retry delays are tried on a clock the test moves, in
// FolderWatcherTest.
#include "cli/RunProgram.h"
#include "journal/RunPairing.h"
#include "journal/SendHistory.h"
#include "support/CaseName.h"
#include "support/FakeKelto.h"
#include "support/TempDir.h"
#include "watch/WatchEventLog.h"
#include "watch/WatcherPresence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

namespace dresk::test {
namespace {

namespace fs = std::filesystem;

const std::string kEchoes = "filearea R50.NODELIST /a\nfilearea R50.SOFT /b\n";

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

class Watcher : public ::testing::Test {
protected:
    Watcher() {
        fs::create_directory(profile());
        fs::create_directory(in());
        writeFile(config(), kEchoes);
        writeFile(logPath(), "");
    }
    ~Watcher() override { stop(); }

    std::string profile() const { return dir.file("profile"); }
    std::string in() const { return dir.file("in"); }
    std::string inFile(const std::string& name) const { return in() + "/" + name; }
    std::string config() const { return dir.file("olvane.cfg"); }
    std::string record() const { return dir.file("record"); }
    std::string journalPath() const { return profile() + "/dresk.log"; }
    std::string logPath() const { return dir.file("log"); }
    std::string log() const { return readFile(logPath()); }

    // dresk.ini with the processor, the configuration and these rules.
    void writeRules(const std::string& rules) const {
        writeFile(profile() + "/dresk.ini",
                  "[path]\nconfig=" + config() + "\nkelto=" + fakeKeltoPath() + "\n" + rules);
    }
    // The usual rule: *.zip of in() into R50.NODELIST, deleted once sent, at once.
    std::string rule(const std::string& settle = "0", const std::string& more = "") const {
        return "[watch.nodelist]\ndir=" + in() + "\nmask=*.zip\necho=R50.NODELIST\n" +
               "desc=Nodelist\ndelete=1\nsettle=" + settle + "\n" + more;
    }

    EnvChanges environment(EnvChanges env) const {
        env.emplace("FAKE_KELTO_RECORD", record());
        env.emplace("LC_ALL", "C.UTF-8");
        return env;
    }
    void start(const EnvChanges& env = {}) {
        watcher = std::make_unique<RunningProgram>(
            std::vector<std::string>{DRESK_HATCH_PATH, "-C", profile(), "--watch"}, dir.str(),
            environment(env), logPath());
        ASSERT_TRUE(waitFor([&] { return count(log(), "dresk-hatch: watching") > 0; })) << log();
    }
    // SIGTERM, and the watcher's end.
    ProgramResult stop() {
        if (!watcher)
            return {};
        ::kill(watcher->pid(), SIGTERM);
        ProgramResult result = watcher->wait();
        watcher.reset();
        return result;
    }
    ProgramResult once(const std::vector<std::string>& args) const {
        std::vector<std::string> words{DRESK_HATCH_PATH, "-C", profile()};
        words.insert(words.end(), args.begin(), args.end());
        return runProgram(words, dir.str(), environment({}));
    }

    // The files the processor was given, one per run, in order.
    std::vector<std::string> hatched() const {
        std::vector<std::string> files;
        if (!fs::exists(record()))
            return files;
        for (const FakeKeltoRecord& run : readFakeKeltoRecords(record()))
            files.push_back(run.argv.at(5));
        return files;
    }
    bool sentLogged(const std::string& name) const {
        return count(log(), "sent [watch.nodelist] " + inFile(name)) > 0;
    }
    std::vector<std::pair<Outcome, std::string>> journal() const {
        std::vector<std::pair<Outcome, std::string>> lines;
        const SendHistory history = SendHistory::read(journalPath());
        for (std::size_t i = 0; i < history.size(); ++i)
            lines.emplace_back(history[i].outcome, std::string(history[i].path));
        return lines;
    }

    TempDir dir;
    std::unique_ptr<RunningProgram> watcher;
};

struct BadRule {
    const char* name;
    std::string section; // after the good rule's lines, or in place of every rule
    std::string message;
};

class WatcherRefuses : public Watcher, public ::testing::WithParamInterface<BadRule> {};

// Each fault is named with its section and key, and nothing is watched: status 2 at once.
TEST_P(WatcherRefuses, ABadRuleWithItsMessageAndStatus2) {
    const BadRule& bad = GetParam();
    fs::create_directory(dir.file("other"));
    const std::string good = "[watch.good]\ndir=" + dir.file("other") + "\necho=R50.SOFT\n";
    writeRules(bad.section.empty() ? "" : good + bad.section);
    const ProgramResult result =
        runProgram({DRESK_HATCH_PATH, "-C", profile(), "--watch"}, dir.str(), environment({}));
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(bad.message), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("watching"), std::string::npos) << result.err;
}

std::string section(const std::string& lines) {
    return "[watch.x]\n" + lines;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, WatcherRefuses,
    ::testing::Values(
        BadRule{"NoRuleAtAll", "", "dresk.ini has no [watch.NAME] section"},
        BadRule{"MissingDir", section("echo=R50.SOFT\n"), "[watch.x] dir: the folder to watch"},
        BadRule{"MissingEcho", section("dir=in\n"), "[watch.x] echo: the echo is missing"},
        BadRule{"UndeclaredEcho", section("dir=in\necho=R50.NOWHERE\n"),
                "[watch.x] echo=R50.NOWHERE: the configuration declares no such echo"},
        BadRule{"FolderMissing", section("dir=gone\necho=R50.SOFT\n"),
                "[watch.x] dir=gone: the folder "},
        BadRule{"FolderIsAFile", section("dir=dresk.ini\necho=R50.SOFT\n"), "is not a folder"},
        BadRule{"SettleOutOfRange", section("dir=in\necho=R50.SOFT\nsettle=86401\n"),
                "[watch.x] settle=86401: must be a number of seconds"},
        BadRule{"SettleNotANumber", section("dir=in\necho=R50.SOFT\nsettle=10s\n"),
                "[watch.x] settle=10s: must be"},
        BadRule{"SwitchNotZeroOrOne", section("dir=in\necho=R50.SOFT\ndelete=yes\n"),
                "[watch.x] delete=yes: must be 0 or 1"},
        BadRule{"RetryOfZero", section("dir=in\necho=R50.SOFT\nretry=60,0\n"),
                "[watch.x] retry=60,0: must be"},
        BadRule{"UnknownKey", section("dir=in\necho=R50.SOFT\ndelte=1\n"),
                "[watch.x] delte=1: is not a setting of a watched folder"},
        BadRule{"DescriptionNotInAnsi",
                "[codepages]\nansi=CP1251\n" + section("dir=in\necho=R50.SOFT\ndesc=✓ ok\n"),
                "[watch.x] desc=✓ ok: the character ✓ has no place in the code page CP1251"},
        BadRule{"FolderWatchedTwice", section("dir=../other/\necho=R50.SOFT\n"),
                "[watch.x] dir=../other/: [watch.good] watches this folder already"}),
    caseName<BadRule>);

// Files there at the start and files that arrive later go once each, into the rule's echo
// with its description, and are deleted; what the mask leaves out, and subfolders, are not
// touched. Each run has its started line and its outcome in the journal.
TEST_F(Watcher, SendsWhatIsThereAndWhatArrivesOnceEach) {
    writeRules(rule());
    drop(inFile("nodelist.zip"), "first");
    drop(inFile("notes.txt"), "left alone");
    fs::create_directory(inFile("sub"));
    drop(inFile("sub/deep.zip"), "not watched");
    start();
    ASSERT_TRUE(waitFor([&] { return sentLogged("nodelist.zip"); })) << log();
    drop(inFile("файл.zip"), "second");
    ASSERT_TRUE(waitFor([&] { return sentLogged("файл.zip"); })) << log();

    const ProgramResult end = stop();
    EXPECT_EQ(end.status, 0) << "SIGTERM ends a watcher normally";
    EXPECT_EQ(hatched(), (std::vector<std::string>{inFile("nodelist.zip"), inFile("файл.zip")}));
    const auto runs = readFakeKeltoRecords(record());
    EXPECT_EQ(runs[0].argv, (std::vector<std::string>{fakeKeltoPath(), "-q", "-c", config(),
                                                      "hatch", inFile("nodelist.zip"),
                                                      "R50.NODELIST", "desc", "Nodelist"}));
    EXPECT_FALSE(fs::exists(inFile("nodelist.zip")));
    EXPECT_FALSE(fs::exists(inFile("файл.zip")));
    EXPECT_TRUE(fs::exists(inFile("notes.txt")));
    EXPECT_TRUE(fs::exists(inFile("sub/deep.zip")));
    using Line = std::pair<Outcome, std::string>;
    EXPECT_EQ(journal(), (std::vector<Line>{{Outcome::Started, inFile("nodelist.zip")},
                                            {Outcome::Sent, inFile("nodelist.zip")},
                                            {Outcome::Started, inFile("файл.zip")},
                                            {Outcome::Sent, inFile("файл.zip")}}));
    EXPECT_EQ(count(log(), "settled"), 2u) << log();
}

// One watcher a profile, marked while it runs; its events are kept in the profile for the
// window to show.
TEST_F(Watcher, OneWatcherAProfileAndItsEventsStayInTheProfile) {
    writeRules(rule());
    start();
    const WatcherPresence running = watcherPresence(profile());
    EXPECT_TRUE(running.running);
    EXPECT_EQ(running.pid, watcher->pid());

    const ProgramResult second = once({"--watch"});
    EXPECT_EQ(second.status, 2);
    EXPECT_NE(second.err.find("another watcher runs on this profile (process " +
                              std::to_string(watcher->pid()) + ")"),
              std::string::npos)
        << second.err;

    drop(inFile("nodelist.zip"), "first");
    ASSERT_TRUE(waitFor([&] { return sentLogged("nodelist.zip"); })) << log();
    EXPECT_EQ(stop().status, 0);
    EXPECT_FALSE(watcherPresence(profile()).running);
    std::vector<std::string> words;
    for (const WatchEventRecord& event : readLastWatchEvents(profile(), 100))
        words.emplace_back(watchEventWord(event.event));
    EXPECT_EQ(words,
              (std::vector<std::string>{"started", "watching", "settled", "sent", "stopped"}));
}

// What went into the echo before, and a run whose outcome the journal lacks, are held back
// and named once; the file stays, and the sysop can send it on purpose.
TEST_F(Watcher, TheGuardHoldsBackEarlierAndUnknownRunsAndSaysSoOnce) {
    writeRules(rule());
    drop(inFile("old.zip"), "went last week");
    drop(inFile("half.zip"), "was running when the power went");
    ASSERT_EQ(once({"-e", "R50.NODELIST", inFile("old.zip")}).status, 0);
    // The journal as a watcher killed during its run leaves it.
    {
        ASSERT_EQ(once({"-e", "R50.NODELIST", inFile("half.zip")}).status, 0);
        // Drop the outcome line of that run: only its started line remains.
        std::string text = readFile(journalPath());
        const std::size_t last = text.rfind("\tsent\t");
        ASSERT_NE(last, std::string::npos);
        text.erase(text.rfind('\n', last) + 1);
        writeFile(journalPath(), text);
    }
    fs::remove(record());

    start();
    ASSERT_TRUE(waitFor([&] { return count(log(), "held back") == 2; })) << log();
    // An event that changes nothing (opened for writing and closed) names them no more.
    ::close(::open(inFile("old.zip").c_str(), O_WRONLY | O_APPEND));
    drop(inFile("new.zip"), "fresh");
    ASSERT_TRUE(waitFor([&] { return sentLogged("new.zip"); })) << log();
    stop();
    const std::string text = log();
    EXPECT_EQ(count(text, "held back [watch.nodelist] " + inFile("old.zip") +
                              ": it went into R50.NODELIST on "),
              1u)
        << text;
    EXPECT_EQ(count(text, "held back [watch.nodelist] " + inFile("half.zip") +
                              ": a run of it into R50.NODELIST started on "),
              1u)
        << text;
    EXPECT_NE(text.find("outcome is unknown"), std::string::npos) << text;
    EXPECT_EQ(hatched(), std::vector<std::string>{inFile("new.zip")});
    EXPECT_TRUE(fs::exists(inFile("old.zip")));
    EXPECT_TRUE(fs::exists(inFile("half.zip")));

    // The command line holds it back too, saying why, until told to send it again.
    const ProgramResult held = once({"-e", "R50.NODELIST", inFile("half.zip")});
    EXPECT_EQ(held.status, 3);
    EXPECT_NE(held.err.find("has no outcome of it"), std::string::npos) << held.err;
    EXPECT_EQ(once({"-e", "R50.NODELIST", "--again", inFile("half.zip")}).status, 0);
}

// SIGHUP reads the rules again: a folder added is watched; rules that cannot be followed are
// told, and the watcher goes on with those it had.
TEST_F(Watcher, SighupReadsTheRulesAgain) {
    writeRules(rule());
    start();
    fs::create_directory(dir.file("soft"));
    // The mask leaves out the ".part" names that drop() writes before its rename.
    writeRules(rule() + "[watch.soft]\ndir=" + dir.file("soft") +
               "\nmask=*.rar\necho=r50.soft\nsettle=0\n");
    ::kill(watcher->pid(), SIGHUP);
    ASSERT_TRUE(waitFor([&] { return count(log(), "reloaded") == 1; })) << log();
    drop(dir.file("soft/tool.rar"), "a tool");
    ASSERT_TRUE(waitFor([&] { return count(log(), "sent [watch.soft]") == 1; })) << log();

    writeRules(rule() + "[watch.soft]\ndir=" + dir.file("soft") + "\necho=R50.NOWHERE\n");
    ::kill(watcher->pid(), SIGHUP);
    ASSERT_TRUE(waitFor([&] { return count(log(), "the watcher keeps the rules it had") == 1; }))
        << log();
    EXPECT_NE(log().find("echo=R50.NOWHERE: the configuration declares no such echo"),
              std::string::npos);
    drop(dir.file("soft/second.rar"), "another");
    ASSERT_TRUE(waitFor([&] { return count(log(), "sent [watch.soft]") == 2; })) << log();
    EXPECT_EQ(stop().status, 0);
    const auto runs = readFakeKeltoRecords(record());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].argv.at(6), "R50.SOFT");
}

// SIGTERM during a run stops the processor as the window does when it quits; the file is
// not deleted, the journal says the run was stopped, and the watcher ends with status 0.
TEST_F(Watcher, SigtermStopsTheRunUnderWayAndDeletesNothing) {
    writeRules(rule());
    const std::string ready = dir.file("ready");
    start({{"FAKE_KELTO_SLEEP_MS", "60000"},
           {"FAKE_KELTO_TERM_EXIT", "143"},
           {"FAKE_KELTO_READY", ready}});
    drop(inFile("slow.zip"), "takes its time");
    ASSERT_TRUE(waitFor([&] { return fs::exists(ready); }));
    const ProgramResult end = stop();
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_TRUE(fs::exists(inFile("slow.zip")));
    const SendHistory history = SendHistory::read(journalPath());
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1].outcome, Outcome::Stopped);
}

// The watcher killed at random moments while files arrive, and started again each time:
// afterwards every file went exactly once, or is held back with its run's outcome unknown in
// the journal. None went twice, none was deleted unsent, none was forgotten.
TEST_F(Watcher, SurvivesBeingKilledAtAnyMoment) {
    writeRules(rule());
    std::atomic<bool> arriving{true};
    std::atomic<int> made{0};
    std::thread uploads([&] {
        while (arriving.load()) {
            const int n = made.load();
            drop(inFile("f" + std::to_string(n) + ".zip"), "upload " + std::to_string(n));
            made.store(n + 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    });
    std::mt19937 random(20261215);
    constexpr int kKills = 120;
    for (int i = 0; i < kKills; ++i) {
        RunningProgram run({DRESK_HATCH_PATH, "-C", profile(), "--watch"}, dir.str(),
                           environment({}), logPath());
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 120)(random)));
        ::kill(run.pid(), SIGKILL);
        const ProgramResult killed = run.wait();
        ASSERT_EQ(killed.signal, SIGKILL) << "ended before the kill: " << killed.status;
    }
    arriving.store(false);
    uploads.join();

    // The last start finds every file that is left, and says what becomes of it.
    writeFile(logPath(), "");
    start();
    // Done once every file left is named as held back: the others went, and were deleted.
    const auto settled = [&] {
        const std::string text = log();
        for (const auto& entry : fs::directory_iterator(in()))
            if (entry.path().extension() == ".zip" &&
                text.find("held back [watch.nodelist] " + entry.path().string() + ":") ==
                    std::string::npos)
                return false;
        return true;
    };
    ASSERT_TRUE(waitFor(settled)) << log();
    const ProgramResult end = stop();
    ASSERT_EQ(end.status, 0);

    std::map<std::string, int> runs;
    for (const std::string& file : hatched())
        ++runs[file];
    const SendHistory history = SendHistory::read(journalPath());
    std::set<std::string> unknown;
    for (const std::size_t i : unresolvedStarts(history))
        unknown.insert(std::string(history[i].path));
    std::set<std::string> sentLines;
    for (std::size_t i = 0; i < history.size(); ++i)
        if (history[i].outcome == Outcome::Sent)
            sentLines.insert(std::string(history[i].path));

    const auto linesOf = [](const SendHistory& lines, const std::string& file) {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].path == file)
                text += std::string(lines[i].when) + " " +
                        std::string(outcomeKeyword(lines[i].outcome)) + " " +
                        std::string(lines[i].reason) + "; ";
        return text;
    };
    int sent = 0;
    for (int n = 0; n < made.load(); ++n) {
        const std::string file = inFile("f" + std::to_string(n) + ".zip");
        SCOPED_TRACE(file);
        EXPECT_LE(runs[file], 1) << "sent twice";
        if (fs::exists(file)) {
            // Still here: sent and then killed before its deletion, or a run of unknown fate.
            if (runs[file] == 0)
                EXPECT_TRUE(unknown.count(file)) << "forgotten";
            else
                EXPECT_TRUE(unknown.count(file) || sentLines.count(file))
                    << "held back unsaid; its lines: " << linesOf(history, file);
        } else {
            EXPECT_EQ(runs[file], 1) << "deleted unsent";
            ++sent;
        }
    }
    EXPECT_GT(sent, made.load() / 2) << "most files go in the end";
}

} // namespace
} // namespace dresk::test
