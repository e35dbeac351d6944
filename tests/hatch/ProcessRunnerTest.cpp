#include "hatch/ProcessRunner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

#include "support/CaseName.h"
#include "support/ChildrenLeft.h"
#include "support/FakeKelto.h"

namespace dresk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every run leaves no child behind, whichever way it went.
void expectNoChildLeft() {
    EXPECT_FALSE(anyChildLeft());
}

class ProcessRunTest : public ::testing::Test {
protected:
    void TearDown() override { expectNoChildLeft(); }

    std::vector<FakeKeltoRecord> records() const { return readFakeKeltoRecords(recordFile_); }

    // The one record a single run wrote.
    FakeKeltoRecord onlyRecord() const {
        auto all = records();
        if (all.size() != 1) {
            throw std::runtime_error("expected one record, found " + std::to_string(all.size()));
        }
        return all.front();
    }

    HatchComposer composer(const std::string& config, const std::string& ansi = "UTF-8",
                           const std::string& oem = "UTF-8") const {
        return HatchComposer(fakeKeltoPath(), config, CodePages::create(ansi, oem));
    }

    // The command composed; these runs are about commands that can be composed.
    static HatchCommand commandOf(const HatchComposition& composed) {
        if (const auto* command = std::get_if<HatchCommand>(&composed)) {
            return *command;
        }
        throw std::runtime_error("command refused: " + std::get<HatchRefusal>(composed).subject);
    }

    TempDir dir_;
    fs::path recordFile_ = dir_.path() / "record";
    ScopedEnv record_{"FAKE_KELTO_RECORD", recordFile_.string()};
};

// --- what the processor receives -------------------------------------------------------

struct WordsCase {
    const char* name;
    std::string file;
    std::string description;
};

class ProcessorWordsTest : public ProcessRunTest,
                           public ::testing::WithParamInterface<WordsCase> {};

TEST_P(ProcessorWordsTest, ReceivesExactBytesAsSeparateWords) {
    const auto& c = GetParam();
    const std::string config = (dir_.path() / "fido cfg" / "kelto.cfg").string();
    const HatchCommand command =
        commandOf(composer(config).compose(c.file, "MY.ECHO", c.description));

    const RunResult result = run(command, dir_.path().string());
    ASSERT_TRUE(result.started) << std::strerror(result.startError);
    EXPECT_TRUE(result.succeeded()) << result.outputTail;

    std::vector<std::string> expected = {fakeKeltoPath(), "-q",   "-c",     config,
                                         "hatch",         c.file, "MY.ECHO"};
    if (!c.description.empty()) {
        expected.insert(expected.end(), {"desc", c.description});
    }
    EXPECT_EQ(onlyRecord().argv, expected);
    // A shell would have run the embedded commands in the working directory.
    EXPECT_FALSE(fs::exists(dir_.path() / "pwned"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessorWordsTest,
    ::testing::Values(
        WordsCase{"Spaces", "/srv/files/my file  name.zip", "two  spaces"},
        WordsCase{"DoubleQuotes", "/srv/say \"hi\".zip", ""},
        WordsCase{"CommandSubstitution", "/srv/$(touch pwned).zip", "$(touch pwned) $HOME"},
        WordsCase{"Backquotes", "/srv/`touch pwned`.zip", "`touch pwned`"},
        WordsCase{"Semicolon", "/srv/a.zip; touch pwned", "x; touch pwned"},
        WordsCase{"Newline", "/srv/a\nb.zip", "line one\nline two"},
        WordsCase{"GlobAndBackslash", "/srv/*.zip \\ ?", "it's * \\"},
        WordsCase{"Cyrillic", "/srv/\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.zip",
                  "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        // ANSI and OEM alike, so the bytes go through unconverted and unchecked.
        WordsCase{"InvalidUtf8", "/srv/\xFF\xFE\xD0.zip", "\xC0\xAF"},
        WordsCase{"LeadingDash", "-rf", "-q"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ProcessRunTest, FilePathArrivesInOemCodePage) {
    const HatchCommand command = commandOf(
        composer(dir_.path().string() + "/kelto.cfg", "UTF-8", "CP866")
            .compose("/srv/\xD0\x9F\xD1\x80\xD0\xB8.zip", "ECHO", "\xD0\x9F\xD1\x80\xD0\xB8"));
    ASSERT_TRUE(run(command, dir_.path().string()).succeeded());
    const auto argv = onlyRecord().argv;
    ASSERT_EQ(argv.size(), 9u);
    EXPECT_EQ(argv[5], "/srv/\x8F\xE0\xA8.zip");
    EXPECT_EQ(argv[8], "\xD0\x9F\xD1\x80\xD0\xB8");
}

TEST_F(ProcessRunTest, EmptyConfigurationPathAddsNoEmptyWord) {
    ASSERT_TRUE(run(commandOf(composer("").compose("/srv/a.zip", "ECHO", "")), "").succeeded());
    EXPECT_EQ(onlyRecord().argv, (std::vector<std::string>{fakeKeltoPath(), "-q", "-c", "hatch",
                                                           "/srv/a.zip", "ECHO"}));
}

TEST_F(ProcessRunTest, RunsInTheGivenWorkingDirectory) {
    const fs::path work = dir_.path() / "work dir \xD0\x9F";
    fs::create_directory(work);
    ASSERT_TRUE(runProcess({fakeKeltoPath()}, work.string()).succeeded());
    EXPECT_EQ(onlyRecord().workingDirectory, work.string());
}

TEST_F(ProcessRunTest, EmptyWorkingDirectoryKeepsOurs) {
    ASSERT_TRUE(runProcess({fakeKeltoPath()}, "").succeeded());
    EXPECT_EQ(onlyRecord().workingDirectory, fs::current_path().string());
}

// --- how a run ends ----------------------------------------------------------------------

TEST_F(ProcessRunTest, ReportsExitStatus) {
    {
        ScopedEnv exitCode("FAKE_KELTO_EXIT", "3");
        const RunResult result = runProcess({fakeKeltoPath()}, "");
        EXPECT_TRUE(result.started);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitStatus, 3);
        EXPECT_EQ(result.signal, 0);
        EXPECT_FALSE(result.succeeded());
    }
    const RunResult ok = runProcess({fakeKeltoPath()}, "");
    EXPECT_TRUE(ok.succeeded());
    EXPECT_EQ(ok.exitStatus, 0);
}

TEST_F(ProcessRunTest, ReportsDeathBySignal) {
    ScopedEnv crash("FAKE_KELTO_CRASH", "1");
    const RunResult result = runProcess({fakeKeltoPath()}, "");
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_FALSE(result.succeeded());
    // It recorded before it died, so the run really reached it.
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(ProcessRunTest, ReportsWhyItCouldNotStart) {
    const fs::path notExecutable = dir_.path() / "kelto";
    fs::copy_file(fakeKeltoPath(), notExecutable);
    // No execute bit for anyone: exec refuses it even to root.
    fs::permissions(notExecutable, fs::perms::owner_read | fs::perms::owner_write);

    struct Case {
        const char* name;
        std::vector<std::string> argv;
        std::string workingDirectory;
        int error;
    };
    const std::vector<Case> cases = {
        {"missing processor", {(dir_.path() / "no-such-kelto").string()}, "", ENOENT},
        {"not executable", {notExecutable.string()}, "", EACCES},
        {"a directory", {dir_.path().string()}, "", EACCES},
        // Not looked up in PATH: only a path names the processor.
        {"bare name", {"true"}, dir_.path().string(), ENOENT},
        {"missing working directory", {fakeKeltoPath()}, (dir_.path() / "gone").string(), ENOENT},
        {"no arguments", {}, "", EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult result = runProcess(c.argv, c.workingDirectory);
        EXPECT_FALSE(result.started);
        EXPECT_EQ(result.startError, c.error) << std::strerror(result.startError);
        EXPECT_FALSE(result.succeeded());
    }
    EXPECT_TRUE(records().empty());
}

// --- output and waiting --------------------------------------------------------------

class OutputTailTest : public ProcessRunTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(OutputTailTest, KeepsExactlyTheLastBytes) {
    const std::size_t printed = GetParam();
    ScopedEnv print("FAKE_KELTO_PRINT_BYTES", std::to_string(printed));
    const RunResult result = runProcess({fakeKeltoPath()}, "");
    ASSERT_TRUE(result.succeeded());
    EXPECT_LE(result.outputTail.size(), 4096u);
    EXPECT_EQ(result.outputTail, fakeKeltoOutputTail(printed, 4096));
}

// Around the edges of the kept 4096 bytes, across several pipe reads, and a flood.
INSTANTIATE_TEST_SUITE_P(Sizes, OutputTailTest,
                         ::testing::Values(0u, 100u, 4082u, 4083u, 4096u, 3u * 65536u + 17u,
                                           20u * 1024u * 1024u));

TEST_F(ProcessRunTest, StdoutAndStderrShareTheTail) {
    ScopedEnv error("FAKE_KELTO_STDERR", "no such area\n");
    ScopedEnv print("FAKE_KELTO_PRINT_BYTES", "0");
    const RunResult result = runProcess({fakeKeltoPath()}, "");
    EXPECT_EQ(result.outputTail, "no such area\n" + std::string(kFakeKeltoLastLine));
}

// Makes our own stdin a pipe for a while, so that a child inheriting it would notice.
class ScopedPipeStdin {
public:
    ScopedPipeStdin() {
        int fds[2];
        if (::pipe(fds) != 0) {
            throw std::runtime_error("pipe");
        }
        saved_ = ::dup(STDIN_FILENO);
        ::dup2(fds[0], STDIN_FILENO);
        ::close(fds[0]);
        writer_ = fds[1];
    }
    ~ScopedPipeStdin() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
        ::close(writer_);
    }
    ScopedPipeStdin(const ScopedPipeStdin&) = delete;
    ScopedPipeStdin& operator=(const ScopedPipeStdin&) = delete;

private:
    int saved_ = -1;
    int writer_ = -1;
};

TEST_F(ProcessRunTest, StdinIsNull) {
    ScopedPipeStdin ourStdin;
    ScopedEnv report("FAKE_KELTO_REPORT_STDIN", "1");
    EXPECT_EQ(runProcess({fakeKeltoPath()}, "").outputTail, "stdin: null\n");
}

// Alive and not a zombie: an orphan may stay unreaped for a while after it ended.
bool isRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' &&
           line[close + 2] != 'X';
}

// The grandchild that FAKE_KELTO_LINGER_MS left, as the output names it; 0 when it does not.
pid_t grandchildIn(const std::string& output) {
    const auto at = output.find("grandchild ");
    return at == std::string::npos ? 0 : std::stoi(output.substr(at + 11));
}

TEST_F(ProcessRunTest, DoesNotWaitForGrandchildHoldingThePipe) {
    ScopedEnv linger("FAKE_KELTO_LINGER_MS", "30000");
    ScopedEnv print("FAKE_KELTO_PRINT_BYTES", "10");
    const RunResult result = runProcess({fakeKeltoPath()}, "");
    EXPECT_TRUE(result.succeeded());

    const pid_t grandchild = grandchildIn(result.outputTail);
    ASSERT_GT(grandchild, 0) << result.outputTail;
    // Still running and holding the pipe, yet the run is over; and everything the child
    // wrote arrived.
    EXPECT_TRUE(isRunning(grandchild));
    EXPECT_NE(result.outputTail.find(kFakeKeltoLastLine), std::string::npos);
    ::kill(grandchild, SIGKILL);
}

// Fires SIGALRM every millisecond at a handler installed without SA_RESTART, so that every
// blocking call of the run gets interrupted again and again.
class ScopedSignalStorm {
public:
    ScopedSignalStorm() {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, &oldAction_);
        itimerval timer{{0, 1000}, {0, 1000}};
        ::setitimer(ITIMER_REAL, &timer, &oldTimer_);
    }
    ~ScopedSignalStorm() {
        ::setitimer(ITIMER_REAL, &oldTimer_, nullptr);
        ::sigaction(SIGALRM, &oldAction_, nullptr);
    }
    ScopedSignalStorm(const ScopedSignalStorm&) = delete;
    ScopedSignalStorm& operator=(const ScopedSignalStorm&) = delete;

private:
    struct sigaction oldAction_ {};
    itimerval oldTimer_{};
};

TEST_F(ProcessRunTest, SurvivesInterruptedCalls) {
    ScopedEnv sleep("FAKE_KELTO_SLEEP_MS", "150");
    ScopedEnv print("FAKE_KELTO_PRINT_BYTES", "1000000");
    ScopedEnv exitCode("FAKE_KELTO_EXIT", "5");
    RunResult result;
    {
        ScopedSignalStorm storm;
        result = runProcess({fakeKeltoPath()}, "");
    }
    ASSERT_TRUE(result.started) << std::strerror(result.startError);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 5);
    EXPECT_EQ(result.outputTail, fakeKeltoOutputTail(1000000, 4096));
}

// --- stopping a run ------------------------------------------------------------------

// Runs that the stand-in announces in readyFile_ once it is under way, so that a stop comes
// while it runs rather than before it started.
class StopTest : public ProcessRunTest {
protected:
    // Runs the stand-in with control, doing request(control) on another thread once it is
    // ready.
    RunResult runAndThen(const SendControl& control, const std::function<void()>& request) {
        WhenFakeKeltoReady stop(readyFile_, [&](pid_t) { request(); });
        return runProcess({fakeKeltoPath()}, "", control);
    }

    fs::path readyFile_ = dir_.path() / "ready";
    ScopedEnv ready_{"FAKE_KELTO_READY", readyFile_.string()};
};

struct StopCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    SendControl::Duration graceBeforeTerm;
    SendControl::Duration graceBeforeKill;
    std::function<void(SendControl&)> request;
    int signal;         // what ended the processor
    const char* output; // what its output must hold
};

class StopCaseTest : public StopTest, public ::testing::WithParamInterface<StopCase> {};

// Each stand-in sleeps for a minute before it records; none of them gets that far, and the
// grace periods a case does not use are an hour, so that a run waiting for them would not
// end before the test's time is up.
TEST_P(StopCaseTest, EndsTheProcessorWithTheDueSignal) {
    const StopCase& c = GetParam();
    std::deque<ScopedEnv> env;
    for (const auto& [name, value] : c.env) {
        env.emplace_back(name, value);
    }
    ScopedEnv sleep("FAKE_KELTO_SLEEP_MS", "60000");
    SendControl control(c.graceBeforeTerm, c.graceBeforeKill);

    const RunResult result = runAndThen(control, [&] { c.request(control); });
    ASSERT_TRUE(result.started) << std::strerror(result.startError);
    EXPECT_TRUE(result.stoppedByUser);
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.signal, c.signal) << strsignal(result.signal);
    EXPECT_FALSE(result.succeeded());
    EXPECT_NE(result.outputTail.find(c.output), std::string::npos) << result.outputTail;
    EXPECT_TRUE(records().empty());
}

const std::function<void(SendControl&)> kCancel = [](SendControl& c) { c.cancel(); };
const std::function<void(SendControl&)> kStopNow = [](SendControl& c) { c.stopNow(); };

INSTANTIATE_TEST_SUITE_P(
    Cases, StopCaseTest,
    ::testing::Values(
        StopCase{"cancel, then SIGTERM after its grace", {}, 100ms, 1h, kCancel, SIGTERM, ""},
        // The processor closed its output: no end of file will come to wake the runner.
        StopCase{"cancel reaches a processor that closed its output",
                 {{"FAKE_KELTO_CLOSE_OUTPUT", "1"}},
                 100ms,
                 1h,
                 kCancel,
                 SIGTERM,
                 ""},
        StopCase{"stopNow sends SIGTERM at once", {}, 1h, 1h, kStopNow, SIGTERM, ""},
        StopCase{"stopNow after a cancel does not wait for the cancel's grace",
                 {},
                 1h,
                 1h,
                 [](SendControl& c) {
                     c.cancel();
                     // Long enough for the runner to have taken up the cancel.
                     std::this_thread::sleep_for(200ms);
                     c.stopNow();
                 },
                 SIGTERM,
                 ""},
        StopCase{"cancel kills what ignores SIGTERM after both graces",
                 {{"FAKE_KELTO_IGNORE_TERM", "1"}},
                 100ms,
                 100ms,
                 kCancel,
                 SIGKILL,
                 "ignored SIGTERM\n"},
        StopCase{"stopNow kills what ignores SIGTERM with closed output",
                 {{"FAKE_KELTO_IGNORE_TERM", "1"}, {"FAKE_KELTO_CLOSE_OUTPUT", "1"}},
                 1h,
                 100ms,
                 kStopNow,
                 SIGKILL,
                 ""}),
    test::caseName<StopCase>);

TEST_F(StopTest, ACancelledProcessorEndingWithinTheGraceIsLeftToFinish) {
    ScopedEnv sleep("FAKE_KELTO_SLEEP_MS", "300");
    ScopedEnv exitCode("FAKE_KELTO_EXIT", "4");
    SendControl control(1h, 1h);
    const RunResult result = runAndThen(control, [&] { control.cancel(); });
    EXPECT_FALSE(result.stoppedByUser);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(records().size(), 1u);
}

// A processor that closed its output gives no end of file; its exit must still end the run
// as soon as it happens, not when something else wakes the runner.
TEST_F(StopTest, TheExitOfAProcessorThatClosedItsOutputIsNoticed) {
    ScopedEnv close("FAKE_KELTO_CLOSE_OUTPUT", "1");
    ScopedEnv sleep("FAKE_KELTO_SLEEP_MS", "300");
    ScopedEnv exitCode("FAKE_KELTO_EXIT", "4");
    const SendControl control;
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = runProcess({fakeKeltoPath()}, "", control);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_FALSE(result.stoppedByUser);
    EXPECT_EQ(records().size(), 1u);
    // Loose on purpose: the sleep is 300 ms, and a runner that looked at the child only now
    // and then, or not before the output ends, would take far longer or never return.
    EXPECT_LT(took, 5s);
}

TEST_F(StopTest, AStopReachesWhatTheProcessorStarted) {
    ScopedEnv linger("FAKE_KELTO_LINGER_MS", "60000");
    ScopedEnv sleep("FAKE_KELTO_SLEEP_MS", "60000");
    SendControl control(1h, 1h);
    const RunResult result = runAndThen(control, [&] { control.stopNow(); });
    EXPECT_EQ(result.signal, SIGTERM);
    const pid_t grandchild = grandchildIn(result.outputTail);
    ASSERT_GT(grandchild, 0) << result.outputTail;
    // Signalled with the processor; it ends in its own time, as an orphan.
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (isRunning(grandchild) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(isRunning(grandchild));
    ::kill(grandchild, SIGKILL);
}

// Sets how SIGTERM is handled in this process for a scope: blocked in this thread (as a
// worker thread may have it), or ignored.
class ScopedTermDisposition {
public:
    enum Kind { Blocked, Ignored };
    explicit ScopedTermDisposition(Kind kind) : kind_(kind) {
        if (kind_ == Blocked) {
            sigset_t term;
            sigemptyset(&term);
            sigaddset(&term, SIGTERM);
            ::pthread_sigmask(SIG_BLOCK, &term, &oldMask_);
        } else {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGTERM, &ignore, &oldAction_);
        }
    }
    ~ScopedTermDisposition() {
        if (kind_ == Blocked) {
            ::pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
        } else {
            ::sigaction(SIGTERM, &oldAction_, nullptr);
        }
    }
    ScopedTermDisposition(const ScopedTermDisposition&) = delete;
    ScopedTermDisposition& operator=(const ScopedTermDisposition&) = delete;

private:
    Kind kind_;
    sigset_t oldMask_{};
    struct sigaction oldAction_ {};
};

// The processor must not inherit what we do with SIGTERM, or the stop would have to wait
// for SIGKILL.
TEST_F(StopTest, SigtermWorksWhatWeDoWithItOurselves) {
    ScopedEnv sleep("FAKE_KELTO_SLEEP_MS", "60000");
    for (const auto kind : {ScopedTermDisposition::Blocked, ScopedTermDisposition::Ignored}) {
        SCOPED_TRACE(kind == ScopedTermDisposition::Blocked ? "blocked" : "ignored");
        fs::remove(readyFile_);
        SendControl control(1h, 2s);
        RunResult result;
        {
            ScopedTermDisposition disposition(kind);
            result = runAndThen(control, [&] { control.stopNow(); });
        }
        EXPECT_EQ(result.signal, SIGTERM) << strsignal(result.signal);
    }
}

} // namespace
} // namespace dresk::test