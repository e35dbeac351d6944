#include "hatch/SendWorkflow.h"
#include "support/CaseName.h"
#include "support/FakeKelto.h"
#include "support/Immutable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <utility>

namespace dresk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct DecisionCase {
    const char* name;
    const char* processor;
    const char* currentFile;
    int selected;
    int echoIndex;
    SendDecision expected;
};

class Decision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(Decision, FollowsTheOrderOfChecks) {
    const DecisionCase& c = GetParam();
    SendRequest request;
    request.processorPath = c.processor;
    request.currentFile = c.currentFile;
    request.selectedCount = c.selected;
    request.echoIndex = c.echoIndex;
    EXPECT_EQ(decide(request), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Decision,
    ::testing::Values(
        DecisionCase{"single", "/k", "/f/a", 1, 0, SendDecision::SingleFile},
        DecisionCase{"multi", "/k", "/f/a", 3, 2, SendDecision::MultiFile},
        DecisionCase{"no processor whatever else", "", "/f/a", 1, 0, SendDecision::NotConfigured},
        DecisionCase{"no processor nothing chosen", "", "", 0, -1, SendDecision::NotConfigured},
        DecisionCase{"no echo even without a file", "/k", "", 0, -1, SendDecision::NoEcho},
        DecisionCase{"no echo with a file", "/k", "/f/a", 1, -1, SendDecision::NoEcho},
        DecisionCase{"no file", "/k", "", 0, 0, SendDecision::NoFile},
        // Several selected with Ctrl, but the focused entry deselected.
        DecisionCase{"focused entry deselected", "/k", "", 2, 0, SendDecision::NoFile}),
    test::caseName<DecisionCase>);

// Follows a send: notes which files started and finished, and can act before each run.
struct Observer : SendObserver {
    std::vector<std::size_t> started;
    std::vector<std::size_t> finishedFiles;
    std::vector<FileResult> results; // as finished() saw them
    std::function<void(std::size_t)> onStart;
    void starting(std::size_t index, std::size_t, const std::string&) override {
        started.push_back(index);
        if (onStart)
            onStart(index);
    }
    void finished(std::size_t index, const FileResult& file) override {
        finishedFiles.push_back(index);
        results.push_back(file);
    }
};

constexpr const char* kConfig = "/etc/olvane cfg";

class Send : public ::testing::Test {
protected:
    Send() : record(dir.file("record")), recordEnv("FAKE_KELTO_RECORD", record) {
        fs::create_directory(dir.path() / "out");
        for (const char* name : {"a.zip", "b.zip", "c.zip", "d.txt"})
            test::writeFile(file(name), name);
    }

    std::string file(const std::string& name) const { return (dir.path() / "out" / name).string(); }

    SendRequest request(std::vector<std::string> selected) const {
        SendRequest r;
        r.processorPath = fakeKeltoPath();
        r.listDirectory = (dir.path() / "out").string();
        for (const char* name : {"a.zip", "b.zip", "c.zip", "d.txt"}) {
            const bool chosen = std::find(selected.begin(), selected.end(), name) != selected.end();
            r.entries.push_back({name, chosen});
        }
        r.selectedCount = static_cast<int>(selected.size());
        r.currentFile = selected.empty() ? "" : file(selected.front());
        r.echoIndex = 0;
        r.echoName = "SU.FILES";
        r.description = "weekly \"nodelist\"";
        r.workingDirectory = dir.str();
        return r;
    }

    SendResult send(const SendRequest& r, Observer& observer,
                    const SendControl& control = SendControl()) const {
        const HatchComposer composer(r.processorPath, kConfig, CodePages::create("UTF-8", "UTF-8"));
        return performSend(r, decide(r), composer, observer, control);
    }

    void TearDown() override { EXPECT_FALSE(anyChildLeft()); }

    std::vector<std::string> hatchedFiles() const {
        std::vector<std::string> files;
        for (const FakeKeltoRecord& run : readFakeKeltoRecords(record))
            files.push_back(run.argv.at(5));
        return files;
    }

    test::TempDir dir;
    std::string record;
    ScopedEnv recordEnv;
};

TEST_F(Send, MultiFileRunsInListOrderThenDeletesAndResets) {
    SendRequest r = request({"c.zip", "a.zip", "b.zip"});
    r.deleteAfterSend = true;
    Observer observer;
    const SendResult result = send(r, observer);

    const std::string out = (dir.path() / "out").string();
    EXPECT_EQ(hatchedFiles(),
              (std::vector<std::string>{out + "/a.zip", out + "/b.zip", out + "/c.zip"}));
    const auto runs = readFakeKeltoRecords(record);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].argv,
              (std::vector<std::string>{fakeKeltoPath(), "-q", "-c", "/etc/olvane cfg", "hatch",
                                        out + "/a.zip", "SU.FILES", "desc", "weekly 'nodelist'"}));
    EXPECT_EQ(runs[0].workingDirectory, dir.str());
    EXPECT_TRUE(result.allSent());
    EXPECT_EQ(result.deletedCount(), 3u);
    for (const char* name : {"a.zip", "b.zip", "c.zip"})
        EXPECT_FALSE(fs::exists(file(name))) << name;
    EXPECT_TRUE(fs::exists(file("d.txt")));
    EXPECT_TRUE(result.resetEchoAndDescription);
    EXPECT_TRUE(result.uncheckDelete);
    EXPECT_TRUE(result.rereadList);
    // Each run is reported as it ends, before any file is deleted.
    EXPECT_EQ(observer.finishedFiles, (std::vector<std::size_t>{0, 1, 2}));
    ASSERT_EQ(observer.results.size(), 3u);
    EXPECT_EQ(observer.results[2].path, out + "/c.zip");
    for (const FileResult& f : observer.results) {
        EXPECT_TRUE(f.run.succeeded());
        EXPECT_FALSE(f.deleted);
    }
}

TEST_F(Send, SingleFileWithoutDeletionKeepsTheFile) {
    SendRequest r = request({"b.zip"});
    r.description = "";
    Observer observer;
    const SendResult result = send(r, observer);
    const auto runs = readFakeKeltoRecords(record);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].argv.back(), "SU.FILES"); // no "desc" without a description
    EXPECT_TRUE(fs::exists(file("b.zip")));
    EXPECT_TRUE(result.resetEchoAndDescription);
    EXPECT_FALSE(result.uncheckDelete);
    EXPECT_FALSE(result.rereadList);
}

TEST_F(Send, KeepingTheEchoSettingsStillDeletesAndRereads) {
    SendRequest r = request({"a.zip", "b.zip"});
    r.deleteAfterSend = true;
    r.keepEchoSettings = true;
    Observer observer;
    const SendResult result = send(r, observer);
    EXPECT_FALSE(fs::exists(file("a.zip")));
    EXPECT_FALSE(fs::exists(file("b.zip")));
    EXPECT_TRUE(result.rereadList);
    EXPECT_FALSE(result.resetEchoAndDescription);
    EXPECT_FALSE(result.uncheckDelete);
}

TEST_F(Send, AMissingProcessorDeletesNothing) {
    SendRequest r = request({"a.zip", "b.zip"});
    r.processorPath = dir.file("no-such-kelto");
    r.deleteAfterSend = true;
    Observer observer;
    const SendResult result = send(r, observer);
    ASSERT_EQ(result.files.size(), 2u);
    for (const FileResult& f : result.files) {
        EXPECT_FALSE(f.run.started);
        EXPECT_EQ(f.run.startError, ENOENT);
        EXPECT_FALSE(f.deleted);
    }
    EXPECT_TRUE(fs::exists(file("a.zip")));
    EXPECT_TRUE(fs::exists(file("b.zip")));
    EXPECT_EQ(result.sentCount(), 0u);
    EXPECT_FALSE(result.resetEchoAndDescription);
    EXPECT_FALSE(result.uncheckDelete);
    EXPECT_FALSE(result.rereadList);
}

TEST_F(Send, OneFailingRunKeepsItsFileAndTheForm) {
    SendRequest r = request({"a.zip", "b.zip", "c.zip"});
    r.deleteAfterSend = true;
    std::optional<ScopedEnv> exitCode;
    Observer observer;
    observer.onStart = [&](std::size_t index) {
        exitCode.reset();
        exitCode.emplace("FAKE_KELTO_EXIT", index == 1 ? "3" : "0");
    };
    const SendResult result = send(r, observer);
    exitCode.reset();

    EXPECT_EQ(hatchedFiles().size(), 3u); // the next file is hatched regardless
    EXPECT_TRUE(result.files[1].ran);
    EXPECT_EQ(result.files[1].run.exitStatus, 3);
    ASSERT_EQ(observer.results.size(), 3u);
    EXPECT_EQ(observer.results[1].run.exitStatus, 3);
    EXPECT_TRUE(fs::exists(file("b.zip")));
    EXPECT_FALSE(fs::exists(file("a.zip")));
    EXPECT_FALSE(fs::exists(file("c.zip")));
    EXPECT_EQ(result.sentCount(), 2u);
    EXPECT_TRUE(result.rereadList);
    EXPECT_FALSE(result.resetEchoAndDescription);
    EXPECT_FALSE(result.uncheckDelete);
}

TEST_F(Send, AKilledProcessorCountsAsFailed) {
    SendRequest r = request({"a.zip"});
    r.deleteAfterSend = true;
    ScopedEnv crash("FAKE_KELTO_CRASH", "1");
    Observer observer;
    const SendResult result = send(r, observer);
    EXPECT_FALSE(result.files[0].run.exited);
    EXPECT_NE(result.files[0].run.signal, 0);
    EXPECT_TRUE(fs::exists(file("a.zip")));
}

TEST_F(Send, CancelStopsBeforeTheNextFile) {
    SendRequest r = request({"a.zip", "b.zip", "c.zip"});
    r.deleteAfterSend = true;
    SendControl control;
    Observer observer;
    // Cancelled while the first file's run is about to start: that run is let finish.
    observer.onStart = [&](std::size_t) { control.cancel(); };
    const SendResult result = send(r, observer, control);
    EXPECT_EQ(observer.started, (std::vector<std::size_t>{0}));
    EXPECT_EQ(observer.finishedFiles, (std::vector<std::size_t>{0}));
    EXPECT_EQ(hatchedFiles().size(), 1u);
    EXPECT_TRUE(result.files[0].deleted);
    EXPECT_FALSE(result.files[1].ran);
    EXPECT_FALSE(result.files[2].ran);
    EXPECT_TRUE(fs::exists(file("b.zip")));
    EXPECT_TRUE(fs::exists(file("c.zip")));
    EXPECT_FALSE(result.allSent());
    EXPECT_FALSE(result.resetEchoAndDescription);
}

TEST_F(Send, AFileThatCannotBeDeletedIsCountedAndTheOthersGo) {
    SendRequest r = request({"a.zip", "b.zip"});
    r.deleteAfterSend = true;
    // Permission bits on a file do not stop its deletion; only the immutable flag does,
    // and setting it takes root (as the tests run in CI).
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for the immutable flag";
    test::ReadOnly stuck(file("a.zip"));
    Observer observer;
    const SendResult result = send(r, observer);
    EXPECT_TRUE(result.allSent());
    EXPECT_EQ(result.deleteFailures(), 1u);
    EXPECT_NE(result.files[0].deleteError, 0);
    EXPECT_TRUE(fs::exists(file("a.zip")));
    EXPECT_FALSE(fs::exists(file("b.zip")));
    EXPECT_TRUE(result.uncheckDelete);
}

TEST_F(Send, AnUnrepresentablePathRefusesTheWholeSend) {
    test::writeFile(file("€uro.zip"), "x");
    SendRequest r = request({"a.zip"});
    r.entries.push_back({"€uro.zip", true});
    r.selectedCount = 2;
    r.deleteAfterSend = true;
    const HatchComposer composer(r.processorPath, kConfig, CodePages::create("UTF-8", "CP866"));
    Observer observer;
    try {
        performSend(r, decide(r), composer, observer, SendControl());
        ADD_FAILURE() << "the send was not refused";
    } catch (const UnrepresentablePath& refused) {
        EXPECT_EQ(refused.filePath(), file("€uro.zip"));
    }
    EXPECT_TRUE(readFakeKeltoRecords(record).empty());
    EXPECT_TRUE(fs::exists(file("a.zip")));
}

struct StoppedCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    SendControl::Duration graceBeforeKill;
    bool exited; // the processor ended by exit() rather than by our signal
    int signal;
};

class StoppedFile : public Send, public ::testing::WithParamInterface<StoppedCase> {};

// Cancelled while the first of three files is hatched by a processor that would sleep for a
// minute: the send ends there, and that file is kept however its processor ended.
TEST_P(StoppedFile, IsKeptAndTheSendEnds) {
    const StoppedCase& c = GetParam();
    std::deque<ScopedEnv> env;
    for (const auto& [name, value] : c.env)
        env.emplace_back(name, value);
    ScopedEnv sleep("FAKE_KELTO_SLEEP_MS", "60000");
    const std::string ready = dir.file("ready");
    ScopedEnv readyEnv("FAKE_KELTO_READY", ready);

    SendRequest r = request({"a.zip", "b.zip", "c.zip"});
    r.deleteAfterSend = true;
    SendControl control(100ms, c.graceBeforeKill);
    Observer observer;
    SendResult result;
    {
        WhenFakeKeltoReady cancel(ready, [&](pid_t) { control.cancel(); });
        result = send(r, observer, control);
    }

    ASSERT_EQ(result.files.size(), 3u);
    const FileResult& stopped = result.files[0];
    EXPECT_TRUE(stopped.ran);
    EXPECT_TRUE(stopped.run.stoppedByUser);
    EXPECT_EQ(stopped.run.exited, c.exited);
    EXPECT_EQ(stopped.run.signal, c.signal);
    EXPECT_FALSE(stopped.deleted);
    EXPECT_TRUE(fs::exists(file("a.zip")));
    EXPECT_FALSE(result.files[1].ran);
    EXPECT_FALSE(result.files[2].ran);
    EXPECT_TRUE(hatchedFiles().empty()); // no run got to its record
    EXPECT_EQ(observer.started, (std::vector<std::size_t>{0}));
    EXPECT_EQ(observer.finishedFiles, (std::vector<std::size_t>{0}));
    EXPECT_EQ(result.sentCount(), 0u);
    EXPECT_FALSE(result.resetEchoAndDescription);
    EXPECT_FALSE(result.uncheckDelete);
    EXPECT_FALSE(result.rereadList);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoppedFile,
    ::testing::Values(StoppedCase{"ended by SIGTERM", {}, 1h, false, SIGTERM},
                      StoppedCase{"killed for ignoring SIGTERM",
                                  {{"FAKE_KELTO_IGNORE_TERM", "1"}},
                                  100ms,
                                  false,
                                  SIGKILL},
                      // It says all is well, but it was cut short: its file is not to go.
                      StoppedCase{
                          "exits 0 on SIGTERM", {{"FAKE_KELTO_TERM_EXIT", "0"}}, 1h, true, 0}),
    test::caseName<StoppedCase>);

TEST(SendTargets, JoinTheListDirectoryAndTheNameWithOneSeparator) {
    SendRequest r;
    r.listDirectory = "/";
    r.entries = {{"x", true}, {"y", false}, {"z", true}};
    // A multi-file send joins the same way as the current file's path: one separator, also
    // after the root, so that the runs, the deletions and the journal see one spelling.
    EXPECT_EQ(sendTargets(r, SendDecision::MultiFile), (std::vector<std::string>{"/x", "/z"}));
    r.listDirectory = "/srv/out";
    EXPECT_EQ(sendTargets(r, SendDecision::MultiFile),
              (std::vector<std::string>{"/srv/out/x", "/srv/out/z"}));
    r.currentFile = "/x";
    EXPECT_EQ(sendTargets(r, SendDecision::SingleFile), (std::vector<std::string>{"/x"}));
}

} // namespace
} // namespace dresk::test