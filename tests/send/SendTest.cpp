// One send as every front end runs it: the check, the guard's question, the runs, the
// deletions and the journal's lines, with the stand-in processor.
#include "send/Send.h"
#include "describe/ArchiveMaker.h"
#include "journal/JournalIndex.h"
#include "journal/JournalWriter.h"
#include "journal/SendHistory.h"
#include "send/JournalLines.h"
#include "send/SendRequest.h"
#include "support/CaseName.h"
#include "support/ChildrenLeft.h"
#include "support/FakeKelto.h"
#include "support/ReadOnly.h"
#include "support/ReferenceCrc.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <utility>

namespace dresk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// --- The window's form -------------------------------------------------------------------

struct DecisionCase {
    const char* name;
    const char* processor;
    // Path of the focused entry; empty when there is none, whatever the number of selected
    // entries.
    const char* currentFile;
    int selected;
    // Position of the chosen echo; -1 when none is chosen, while 0 is a valid choice.
    int echoIndex;
    SendDecision expected;
};

class Decision : public ::testing::TestWithParam<DecisionCase> {};

// The rows fix which complaint wins when several apply: first the processor, then the echo, then
// the file. With "/k", no file and echo -1 the answer is NoEcho, not NoFile; with an empty
// processor path it is NotConfigured even when all the rest is in order. Only after these checks
// does the number selected choose between a single and a multi-file send.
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

TEST(SendTargets, JoinTheListDirectoryAndTheNameWithOneSeparator) {
    SendRequest r;
    r.listDirectory = "/";
    // The flag marks a selected entry. y is not selected, so it must be missing from the targets,
    // and the others keep their list order.
    r.entries = {{"x", true}, {"y", false}, {"z", true}};
    // A multi-file send joins the same way as the current file's path: one separator, also
    // after the root, so that the runs, the deletions and the journal see one spelling.
    EXPECT_EQ(sendTargets(r, SendDecision::MultiFile), (std::vector<std::string>{"/x", "/z"}));
    r.listDirectory = "/srv/out";
    EXPECT_EQ(sendTargets(r, SendDecision::MultiFile),
              (std::vector<std::string>{"/srv/out/x", "/srv/out/z"}));
    // x and z are still marked in the list, yet a single-file send takes currentFile as it stands
    // and does not look at the marks or join anything to it.
    r.currentFile = "/x";
    EXPECT_EQ(sendTargets(r, SendDecision::SingleFile), (std::vector<std::string>{"/x"}));
}

struct FormCase {
    const char* name;
    bool deleteAfterSend;
    bool keepEchoSettings;
    std::vector<FileOutcome> outcomes;
    SendEnding ending;
    FormAfterSend expected;
};

class FormAfter : public ::testing::TestWithParam<FormCase> {};

// Two conditions are at work. The echo, the description and the delete box are reset only when no
// file failed and the user did not ask to keep the settings. The list is reread whenever deletion
// was asked for and at least one file was sent, even if another failed: {Sent, Failed} with
// deletion gives {false, false, true}.
TEST_P(FormAfter, ResetsOnlyAfterEveryFileWent) {
    const FormCase& c = GetParam();
    SendRequest request;
    request.deleteAfterSend = c.deleteAfterSend;
    request.keepEchoSettings = c.keepEchoSettings;
    SendReport report;
    report.ending = c.ending;
    // Only the outcomes are filled in, so the answer has to follow from them, the ending and the
    // request, not from a file's deleted flag.
    for (FileOutcome outcome : c.outcomes) {
        report.files.emplace_back();
        report.files.back().outcome = outcome;
    }
    const FormAfterSend after = formAfterSend(request, report);
    EXPECT_EQ(after.resetEchoAndDescription, c.expected.resetEchoAndDescription);
    EXPECT_EQ(after.uncheckDelete, c.expected.uncheckDelete);
    EXPECT_EQ(after.rereadList, c.expected.rereadList);
}

using O = FileOutcome;
// A Skipped file neither blocks the reset nor counts as sent: {Skipped, Sent} behaves like {Sent,
// Sent}. With {Failed} alone nothing was sent, so there is nothing to reread although deletion was
// asked for.
INSTANTIATE_TEST_SUITE_P(
    Table, FormAfter,
    ::testing::Values(
        FormCase{"all sent, deleted",
                 true,
                 false,
                 {O::Sent, O::Sent},
                 SendEnding::Ran,
                 {true, true, true}},
        FormCase{"all sent, kept", false, false, {O::Sent}, SendEnding::Ran, {true, false, false}},
        FormCase{"keep the settings", true, true, {O::Sent}, SendEnding::Ran, {false, false, true}},
        FormCase{
            "one failed", true, false, {O::Sent, O::Failed}, SendEnding::Ran, {false, false, true}},
        FormCase{"none sent", true, false, {O::Failed}, SendEnding::Ran, {false, false, false}},
        FormCase{"skipped ones do not count",
                 true,
                 false,
                 {O::Skipped, O::Sent},
                 SendEnding::Ran,
                 {true, true, true}},
        FormCase{
            "cancelled", true, false, {O::NotRun}, SendEnding::Cancelled, {false, false, false}}),
    test::caseName<FormCase>);

// --- The send ----------------------------------------------------------------------------

// Follows a send: notes which files started and finished, and can act before each run.
struct Observer : SendObserver {
    std::vector<std::size_t> checked;
    std::vector<std::size_t> started;
    // Copies, not references: what the send does to its report afterwards, such as marking a file
    // deleted, does not show here. That lets a test compare the state at the end of a run with the
    // final report.
    std::vector<FileReport> finished_; // as finished() saw them
    // Called after the index has been noted, so a hook that cancels the send still leaves its own
    // file in the list. An empty function is skipped.
    std::function<void(std::size_t)> onCheck;
    std::function<void(std::size_t)> onStart;
    void checking(std::size_t index, std::size_t, const std::string&) override {
        checked.push_back(index);
        if (onCheck)
            onCheck(index);
    }
    void starting(std::size_t index, std::size_t, const std::string&) override {
        started.push_back(index);
        if (onStart)
            onStart(index);
    }
    void finished(std::size_t, const FileReport& file) override { finished_.push_back(file); }
};

// Answers with answer and keeps what it was asked.
struct Question : SendQuestion {
    // The default lets a send go on even if the guard asks, so tests that are not about the guard
    // need not set an answer.
    explicit Question(GuardAnswer a = GuardAnswer::SendAgain) : answer(a) {}
    GuardAnswer askAboutEarlierSends(const std::vector<EarlierFile>& earlier,
                                     const std::vector<FileReport>&) override {
        // One element for each question, each holding the files asked about. asked.size() thus
        // counts questions over all sends of a test, and asked[0].size() the files in the first of
        // them.
        asked.push_back(earlier);
        return answer;
    }
    GuardAnswer answer;
    std::vector<std::vector<EarlierFile>> asked;
};

// The space is deliberate input: the processor must receive this path as one argument, which the
// comparisons of the whole argv would show if it were split.
constexpr const char* kConfig = "/etc/olvane cfg";

class Send : public ::testing::Test {
protected:
    Send() : record(dir.file("record")), recordEnv("FAKE_KELTO_RECORD", record) {
        fs::create_directory(dir.path() / "out");
        // Each file contains its own name, so the four differ in bytes and checksum, while the
        // three archives have the same size of 5. d.txt is in no plan and serves to show that a
        // send leaves its neighbours alone.
        for (const char* name : {"a.zip", "b.zip", "c.zip", "d.txt"})
            writeFile(file(name), name);
    }

    std::string file(const std::string& name) const { return (dir.path() / "out" / name).string(); }

    // The common starting point, which tests change before sending. Files go in the order of the
    // names given. Unless a test sets them, nothing is deleted and the guard is on.
    SendPlan plan(const std::vector<std::string>& names) const {
        SendPlan p;
        for (const std::string& name : names)
            p.files.push_back(file(name));
        p.echo = "SU.FILES";
        // The double quotes matter: the processor is given single quotes in their place, while the
        // journal keeps the text as typed. Tests compare both forms.
        p.typedDescription = "weekly \"nodelist\"";
        p.processorPath = fakeKeltoPath();
        p.configPath = kConfig;
        // The first page is the one descriptions must fit, the second the one paths must fit. With
        // UTF-8 for both, no text of the plan is refused; tests about refusals put narrower pages
        // here.
        p.pages = CodePages::create("UTF-8", "UTF-8");
        p.workingDirectory = dir.str();
        p.journalPath = dir.file("dresk.log");
        p.archiveHelper.path = findArchiveHelper();
        return p;
    }

    // Uses the fixture's question and observer, so what they collected adds up over several sends
    // in one test. A test that looks at one send only has to clear them itself.
    SendReport send(const SendPlan& p, const SendControl& control = SendControl()) {
        return performSend(p, question, observer, control);
    }

    // Runs after each test of this fixture and of those derived from it, so a processor left
    // behind by a stopped, killed or failed run fails the test that caused it.
    void TearDown() override { EXPECT_FALSE(anyChildLeft()); }

    std::vector<std::string> hatchedFiles() const {
        std::vector<std::string> files;
        // The file is argument 5: program, "-q", "-c", the configuration, "hatch", then the path.
        // Only runs that got as far as writing their record are seen, so a processor that could
        // not start or was stopped during its sleep is absent.
        for (const FakeKeltoRecord& run : readFakeKeltoRecords(record))
            files.push_back(run.argv.at(5));
        return files;
    }

    // Every line of the journal, oldest first, without its time.
    std::vector<JournalEntry> allLines() const {
        const SendHistory history = SendHistory::read(dir.file("dresk.log"));
        std::vector<JournalEntry> entries;
        for (std::size_t i = 0; i < history.size(); ++i) {
            entries.push_back(history[i].toEntry());
            // line() leaves the time empty too. Without this, entries would differ from the
            // expected ones by the moment of writing alone.
            entries.back().when.clear();
        }
        return entries;
    }
    // The lines that say what became of each file: all but the started line of each run.
    std::vector<JournalEntry> journal() const {
        std::vector<JournalEntry> entries = allLines();
        // With this, a file that ran gives one entry, like a file that never started, so positions
        // in the result can be matched to the files of the plan.
        std::erase_if(entries, [](const JournalEntry& e) { return e.outcome == Outcome::Started; });
        return entries;
    }

    JournalEntry line(const std::string& name, Outcome outcome, const std::string& reason,
                      bool deleted, const std::string& description = "weekly \"nodelist\"",
                      const std::string& echo = "SU.FILES") const {
        // Reads the file as it is now, for its size and checksum. For a send that deletes its
        // files the expected lines must therefore be built before the send, or there is nothing
        // left to read.
        const std::string bytes = readFile(file(name));
        return JournalEntry{
            {},      outcome,    reason, echo, file(name), bytes.size(), referenceCrc32(bytes),
            deleted, description};
    }

    // The order of these members matters: record is built from dir, and recordEnv from record.
    // Destruction runs the other way, so the variable is dropped before the directory it points
    // into.
    TempDir dir;
    std::string record;
    ScopedEnv recordEnv;
    Observer observer;
    Question question;
};

TEST_F(Send, RunsInOrderThenDeletesAndJournalsEveryFile) {
    SendPlan p = plan({"a.zip", "b.zip", "c.zip"});
    p.deleteAfterSend = true;
    // Built before the send, because line() reads the files and the send removes them.
    const std::vector<JournalEntry> expected = {line("a.zip", Outcome::Sent, "", true),
                                                line("b.zip", Outcome::Sent, "", true),
                                                line("c.zip", Outcome::Sent, "", true)};
    // Each run has its started line before it; the outcomes follow once every run is over.
    std::vector<JournalEntry> all;
    for (const char* name : {"a.zip", "b.zip", "c.zip"})
        all.push_back(line(name, Outcome::Started, "", false));
    all.insert(all.end(), expected.begin(), expected.end());
    const SendReport report = send(p);

    const std::string out = (dir.path() / "out").string();
    EXPECT_EQ(allLines(), all);
    EXPECT_EQ(hatchedFiles(),
              (std::vector<std::string>{out + "/a.zip", out + "/b.zip", out + "/c.zip"}));
    const auto runs = readFakeKeltoRecords(record);
    ASSERT_EQ(runs.size(), 3u);
    // The whole command line is compared, so an argument too many, a split path or a description
    // with its double quotes left in would show. "desc" introduces the description and comes only
    // with one.
    EXPECT_EQ(runs[0].argv,
              (std::vector<std::string>{fakeKeltoPath(), "-q", "-c", "/etc/olvane cfg", "hatch",
                                        out + "/a.zip", "SU.FILES", "desc", "weekly 'nodelist'"}));
    EXPECT_EQ(runs[0].workingDirectory, dir.str());
    EXPECT_EQ(report.ending, SendEnding::Ran);
    EXPECT_TRUE(report.allSent());
    EXPECT_EQ(report.deletedCount(), 3u);
    for (const char* name : {"a.zip", "b.zip", "c.zip"})
        EXPECT_FALSE(fs::exists(file(name))) << name;
    EXPECT_TRUE(fs::exists(file("d.txt")));
    EXPECT_EQ(journal(), expected);
    // Each run is reported as it ends, before any file is deleted.
    EXPECT_EQ(observer.started, (std::vector<std::size_t>{0, 1, 2}));
    ASSERT_EQ(observer.finished_.size(), 3u);
    EXPECT_EQ(observer.finished_[2].path, out + "/c.zip");
    for (const FileReport& f : observer.finished_) {
        EXPECT_TRUE(f.run.succeeded());
        EXPECT_FALSE(f.deleted);
    }
}

// The last argument is the echo, so an empty description drops both the word "desc" and its text
// instead of passing an empty argument. No deletion was asked for, so the sent file is still
// there.
TEST_F(Send, WithoutADescriptionTheRunEndsWithTheEcho) {
    SendPlan p = plan({"b.zip"});
    p.typedDescription = "";
    send(p);
    const auto runs = readFakeKeltoRecords(record);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].argv.back(), "SU.FILES");
    EXPECT_TRUE(fs::exists(file("b.zip")));
}

TEST_F(Send, FailedRunsKeepTheirFilesAndSayWhy) {
    SendPlan p = plan({"a.zip", "b.zip", "c.zip"});
    p.deleteAfterSend = true;
    std::optional<ScopedEnv> exitCode;
    // The processor inherits the environment it is started with, so the exit code has to be in
    // place before each run begins. Runs 0 and 2 end with 0 and run 1 with 3, which makes only
    // b.zip fail.
    observer.onStart = [&](std::size_t index) {
        exitCode.reset();
        exitCode.emplace("FAKE_KELTO_EXIT", index == 1 ? "3" : "0");
    };
    const std::vector<JournalEntry> expected = {
        line("a.zip", Outcome::Sent, "", true),
        line("b.zip", Outcome::Failed, "exit status 3", false),
        line("c.zip", Outcome::Sent, "", true)};
    const SendReport report = send(p);
    exitCode.reset();

    EXPECT_EQ(hatchedFiles().size(), 3u); // the next file is hatched regardless
    EXPECT_EQ(report.files[1].outcome, FileOutcome::Failed);
    EXPECT_EQ(report.files[1].run.exitStatus, 3);
    EXPECT_TRUE(fs::exists(file("b.zip")));
    EXPECT_FALSE(fs::exists(file("a.zip")));
    // Two of three were sent: the failure in the middle neither stops the later run nor takes away
    // the deletion of the files that went.
    EXPECT_EQ(report.sentCount(), 2u);
    EXPECT_EQ(journal(), expected);
}

TEST_F(Send, AMissingOrKilledProcessorDeletesNothing) {
    {
        SendPlan p = plan({"a.zip"});
        // A path in the test's own directory where nothing was created, so the start itself fails
        // with ENOENT and there is no exit status to judge by.
        p.processorPath = dir.file("no-such-kelto");
        p.deleteAfterSend = true;
        const SendReport report = send(p);
        EXPECT_FALSE(report.files[0].run.started);
        EXPECT_EQ(report.files[0].run.startError, ENOENT);
        EXPECT_EQ(report.files[0].outcome, FileOutcome::Failed);
    }
    {
        SendPlan p = plan({"b.zip"});
        p.deleteAfterSend = true;
        ScopedEnv crash("FAKE_KELTO_CRASH", "1");
        const SendReport report = send(p);
        EXPECT_FALSE(report.files[0].run.exited);
        EXPECT_EQ(report.files[0].outcome, FileOutcome::Failed);
    }
    // Both sends asked for deletion, and both files must still be there: neither a failed start
    // nor a death by signal counts as sent.
    EXPECT_TRUE(fs::exists(file("a.zip")));
    EXPECT_TRUE(fs::exists(file("b.zip")));
    // The two sends write to the same journal, so it holds one outcome from each, the oldest
    // first.
    const std::vector<JournalEntry> lines = journal();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].reason, "cannot start: No such file or directory");
    EXPECT_EQ(lines[1].reason, "killed by signal 9");
}

TEST_F(Send, CancelLetsTheRunUnderWayFinishAndStartsNoOther) {
    SendPlan p = plan({"a.zip", "b.zip", "c.zip"});
    p.deleteAfterSend = true;
    SendControl control;
    // The cancel comes as file 0 is being started. Its run is still allowed to end, and as it
    // succeeds its file is deleted like any sent one. Files 1 and 2 never run but are journaled as
    // cancelled, which makes three lines for one run.
    observer.onStart = [&](std::size_t) { control.cancel(); };
    const SendReport report = send(p, control);
    EXPECT_EQ(observer.started, (std::vector<std::size_t>{0}));
    EXPECT_EQ(hatchedFiles().size(), 1u);
    EXPECT_TRUE(report.files[0].deleted);
    EXPECT_FALSE(report.files[1].ran);
    EXPECT_EQ(report.files[2].outcome, FileOutcome::Cancelled);
    EXPECT_TRUE(fs::exists(file("b.zip")));
    EXPECT_TRUE(fs::exists(file("c.zip")));
    EXPECT_FALSE(report.allSent());
    const std::vector<JournalEntry> lines = journal();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].outcome, Outcome::Cancelled);
    EXPECT_EQ(lines[1].reason, "not started: the send was cancelled");
}

TEST_F(Send, CancelWhileTheFilesAreCheckedRunsAndWritesNothing) {
    SendPlan p = plan({"a.zip", "b.zip"});
    p.deleteAfterSend = true;
    SendControl control;
    // The cancel arrives while the second file is being checked, before any run. Unlike a cancel
    // during the runs, it leaves no line at all in the journal, since nothing was started that
    // would need one.
    observer.onCheck = [&](std::size_t index) {
        if (index == 1)
            control.cancel();
    };
    const SendReport report = send(p, control);
    EXPECT_EQ(report.ending, SendEnding::Cancelled);
    EXPECT_TRUE(hatchedFiles().empty());
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(fs::exists(file("a.zip")));
}

TEST_F(Send, AFileThatCannotBeDeletedIsCountedAndTheOthersGo) {
    SendPlan p = plan({"a.zip", "b.zip"});
    p.deleteAfterSend = true;
    // Permission bits on a file do not stop its deletion; only the immutable flag does,
    // and setting it takes root (as the tests run in CI).
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for the immutable flag";
    // Lasts until the end of the test body, which is before the fixture removes its directory; the
    // file can be cleaned up then.
    ReadOnly stuck(file("a.zip"));
    const SendReport report = send(p);
    // A failed deletion does not change the outcome: the file went and counts as sent. The error
    // is kept apart in deleteError, and the journal line says the file was not deleted.
    EXPECT_TRUE(report.allSent());
    EXPECT_EQ(report.deleteFailures(), 1u);
    EXPECT_NE(report.files[0].deleteError, 0);
    EXPECT_TRUE(fs::exists(file("a.zip")));
    EXPECT_FALSE(fs::exists(file("b.zip")));
    EXPECT_FALSE(journal()[0].deleted);
}

TEST_F(Send, TextsTheCodePagesCannotHoldRefuseTheWholeSend) {
    writeFile(file("€uro.zip"), "x");
    {
        SendPlan p = plan({"a.zip", "€uro.zip"});
        // CP866 has no euro sign, so the second path cannot be passed on. The refusal comes before
        // any run, so a.zip, though it is first and has a plain name, is not hatched or journaled
        // either.
        p.pages = CodePages::create("UTF-8", "CP866");
        p.deleteAfterSend = true;
        const SendReport report = send(p);
        EXPECT_EQ(report.ending, SendEnding::Refused);
        ASSERT_TRUE(report.refusal);
        EXPECT_EQ(report.refusal->kind, SendRefusal::Kind::PathNotInCodePage);
        EXPECT_EQ(report.refusal->path, file("€uro.zip"));
        const std::vector<JournalEntry> lines = journal();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], line("€uro.zip", Outcome::Refused,
                                 "path not representable in the code page CP866", false));
    }
    {
        SendPlan p = plan({"a.zip"});
        p.pages = CodePages::create("CP1251", "CP866");
        // CP1251 does have the euro sign but not the one-half sign, so the character reported must
        // be the second symbol, not merely the first one outside ASCII.
        p.typedDescription = "€ and ½";
        const SendReport report = send(p);
        EXPECT_EQ(report.ending, SendEnding::Refused);
        ASSERT_TRUE(report.refusal);
        EXPECT_EQ(report.refusal->kind, SendRefusal::Kind::DescriptionNotInCodePage);
        EXPECT_EQ(report.refusal->character, "½") << "the first character CP1251 lacks";
        // The one line is still that of the first block; both sends share the journal, and this
        // refusal adds nothing to it.
        EXPECT_EQ(journal().size(), 1u) << "a typed description is refused before any line";
    }
    EXPECT_TRUE(readFakeKeltoRecords(record).empty());
    EXPECT_TRUE(fs::exists(file("a.zip")));
}

struct IrregularCase {
    const char* name;
    std::function<void(const std::string& path)> make; // makes what stands at path
    const char* reason;
};

// Send is already a gtest Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class IrregularFile : public Send, public ::testing::WithParamInterface<IrregularCase> {};

// Whatever is not a regular file refuses the send before any file is read: a FIFO would hold
// its checksum up for ever. Only the first such file is named, as for a path.
TEST_P(IrregularFile, RefusesTheWholeSendWithItsLine) {
    const IrregularCase& c = GetParam();
    const std::string odd = file("odd");
    if (c.make)
        c.make(odd);
    // The odd entry stands between two good files to show that the files before it are held back
    // as well as those after it.
    SendPlan p = plan({"a.zip", "odd", "b.zip"});
    p.deleteAfterSend = true;
    const SendReport report = send(p);
    EXPECT_EQ(report.ending, SendEnding::Refused);
    ASSERT_TRUE(report.refusal);
    EXPECT_EQ(report.refusal->kind, SendRefusal::Kind::NotARegularFile);
    EXPECT_EQ(report.refusal->path, odd);
    EXPECT_EQ(report.files[1].outcome, FileOutcome::Refused);
    EXPECT_TRUE(observer.checked.empty()) << "no file was read";
    EXPECT_TRUE(hatchedFiles().empty());
    EXPECT_TRUE(fs::exists(file("a.zip")));
    const std::vector<JournalEntry> lines = journal();
    ASSERT_EQ(lines.size(), 1u);
    // Written out by hand because line() would open the path, and on a FIFO without a writer that
    // would block. Size and checksum are 0, as the file was not read.
    EXPECT_EQ(
        lines[0],
        (JournalEntry{
            {}, Outcome::Refused, c.reason, "SU.FILES", odd, 0, 0, false, "weekly \"nodelist\""}));
}

// The system's error text follows only when the path leads to nothing, as for a missing file or a
// link whose target is gone. A directory or a FIFO exists, so there is no error to quote and the
// reason stays bare.
INSTANTIATE_TEST_SUITE_P(
    Kinds, IrregularFile,
    ::testing::Values(
        IrregularCase{"missing", nullptr, "not a regular file: No such file or directory"},
        IrregularCase{"directory", [](const std::string& path) { fs::create_directory(path); },
                      "not a regular file"},
        IrregularCase{"fifo",
                      [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
                      "not a regular file"},
        IrregularCase{"dangling link",
                      [](const std::string& path) { fs::create_symlink(path + ".gone", path); },
                      "not a regular file: No such file or directory"}),
    test::caseName<IrregularCase>);

// The check looks through the link at its target, but the processor is given the link's path, so
// the file arrives under the name the user chose.
TEST_F(Send, ALinkToARegularFileIsSentByItsOwnName) {
    fs::create_symlink(file("a.zip"), file("link.zip"));
    const SendReport report = send(plan({"link.zip"}));
    EXPECT_TRUE(report.allSent());
    EXPECT_EQ(hatchedFiles(), (std::vector<std::string>{file("link.zip")}));
}

// A rehearsal refuses, asks and composes as the send would, and leaves no trace.
TEST_F(Send, ARehearsalComposesWhatWouldRunAndRunsNothing) {
    writeFile(file("FILES.BBS"), "c.zip  Weekly \"diff\"\n");
    // A real send first, so that the guard knows a.zip. The record and the list of started files
    // are then emptied, since the checks below must see only what the rehearsal did.
    send(plan({"a.zip"}));
    writeFile(record, "");
    observer.started.clear();
    // Kept as raw bytes and compared after each rehearsal, so that a started line, an outcome or a
    // refusal written by mistake would be noticed.
    const std::string journalBefore = readFile(dir.file("dresk.log"));

    // The answer is honoured as in a real send: a.zip is skipped and gets no command line, while
    // b.zip and c.zip get the one they would run with but stay NotRun. The ending is still Ran.
    question.answer = GuardAnswer::SendOthers;
    SendPlan p = plan({"a.zip", "b.zip", "c.zip"});
    p.ownDescriptions = true;
    p.deleteAfterSend = true;
    const SendReport report = rehearseSend(p, question, observer, SendControl());
    EXPECT_EQ(report.ending, SendEnding::Ran);
    EXPECT_EQ(question.asked.size(), 1u);
    EXPECT_EQ(report.files[0].outcome, FileOutcome::Skipped);
    EXPECT_TRUE(report.files[0].argv.empty());
    EXPECT_EQ(report.files[1].outcome, FileOutcome::NotRun);
    EXPECT_EQ(report.files[1].argv,
              (std::vector<std::string>{fakeKeltoPath(), "-q", "-c", kConfig, "hatch",
                                        file("b.zip"), "SU.FILES", "desc", "weekly 'nodelist'"}));
    // c.zip has its own entry in FILES.BBS, so its text replaces the typed one. It goes through
    // the same change of quotes.
    EXPECT_EQ(report.files[2].argv.back(), "Weekly 'diff'");
    EXPECT_TRUE(observer.started.empty());
    EXPECT_TRUE(hatchedFiles().empty());
    for (const char* name : {"a.zip", "b.zip", "c.zip"})
        EXPECT_TRUE(fs::exists(file(name))) << name;
    EXPECT_EQ(readFile(dir.file("dresk.log")), journalBefore);

    // Refused as the send would be, but without the refused file's line.
    writeFile(file("€uro.zip"), "x");
    SendPlan refused = plan({"b.zip", "€uro.zip"});
    refused.pages = CodePages::create("UTF-8", "CP866");
    // The refusal is reported in full, with its kind, but the journal stays as it was. A real send
    // would have added the refused file's line.
    const SendReport refusal = rehearseSend(refused, question, observer, SendControl());
    EXPECT_EQ(refusal.ending, SendEnding::Refused);
    ASSERT_TRUE(refusal.refusal);
    EXPECT_EQ(refusal.refusal->kind, SendRefusal::Kind::PathNotInCodePage);
    EXPECT_EQ(readFile(dir.file("dresk.log")), journalBefore);
}

TEST_F(Send, EachFileCanGoWithItsOwnDescription) {
    // Names a.zip and c.zip but not b.zip. The first and third therefore go with their own text
    // and the second falls back to the typed one, which also leaves its ownSource empty.
    writeFile(file("FILES.BBS"), "a.zip  Nodelist of region 50\n"
                                 "c.zip  Weekly \"diff\"\n");
    SendPlan p = plan({"a.zip", "b.zip", "c.zip"});
    p.ownDescriptions = true;
    const SendReport report = send(p);
    const auto runs = readFakeKeltoRecords(record);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].argv.back(), "Nodelist of region 50");
    EXPECT_EQ(runs[1].argv.back(), "weekly 'nodelist'") << "typed text for a file without one";
    EXPECT_EQ(runs[2].argv.back(), "Weekly 'diff'");
    EXPECT_EQ(report.files[0].ownSource, DescriptionSource::FilesBbs);
    EXPECT_FALSE(report.files[1].ownSource);
    // The journal keeps the description with its double quotes; only the processor's argument has
    // them replaced.
    EXPECT_EQ(journal()[2].description, "Weekly \"diff\"");
}

// A boxed DIZ drawn in CP437 goes to a CP1251 system with its line, never refused for its
// frame or its accents; the report says it was adapted.
TEST_F(Send, AFilesOwnCharactersNeverStopItsSend) {
    const std::string diz = "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
                            "\xBA Caf\x82 tools \xBA\r\n"
                            "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n";
    writeArchive(file("cafe.zip"), ArchiveKind{"zip", ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE},
                 {{"FILE_ID.DIZ", diz}});
    SendPlan p = plan({"cafe.zip", "a.zip"});
    // A typed character that CP1251 lacks refuses the send, but a file's own text is made to fit
    // instead: the accented letter becomes a plain e and the frame is dropped.
    p.pages = CodePages::create("CP1251", "CP866", "CP437", nullptr);
    p.typedDescription = "typed";
    p.ownDescriptions = true;
    const SendReport report = send(p);
    EXPECT_EQ(report.ending, SendEnding::Ran);
    ASSERT_EQ(report.files.size(), 2u);
    EXPECT_EQ(report.files[0].ownSource, DescriptionSource::FileIdDiz);
    EXPECT_TRUE(report.files[0].descriptionAdapted);
    // a.zip has no description of its own and goes with the typed text unchanged, so the count of
    // adapted ones must be 1 and not 2.
    EXPECT_FALSE(report.files[1].descriptionAdapted);
    EXPECT_EQ(report.adaptedDescriptions(), 1u);
    const auto runs = readFakeKeltoRecords(record);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].argv.back(), "Cafe tools") << "é has no place in CP1251: e";
    EXPECT_EQ(runs[1].argv.back(), "typed");
}

TEST_F(Send, ARunsStartedLineIsInTheJournalWhileItsProcessorWorks) {
    const std::string ready = dir.file("ready");
    ScopedEnv readyEnv("FAKE_KELTO_READY", ready);
    // Holds the processor long enough for the journal to be read while the run is still going on.
    // Were it to end at once, its outcome might already be there.
    ScopedEnv sleep("FAKE_KELTO_SLEEP_MS", "300");
    std::vector<JournalEntry> during;
    {
        // The inner block ends this helper before during is compared, so the entries it collects
        // are not looked at while it is still around.
        WhenFakeKeltoReady look(ready, [&](pid_t) { during = allLines(); });
        send(plan({"b.zip"}));
    }
    EXPECT_EQ(during, (std::vector<JournalEntry>{line("b.zip", Outcome::Started, "", false)}));
    // The started line seen during the run stays, and the outcome is added after it, which makes
    // two.
    EXPECT_EQ(allLines().size(), 2u);
}

TEST_F(Send, AJournalThatCannotBeWrittenHoldsRunsBackOnlyWhereItIsRequired) {
    for (const bool required : {false, true}) {
        SCOPED_TRACE(required ? "required" : "not required");
        // The first pass sends and deletes a.zip, so the second needs it written anew.
        writeFile(file("a.zip"), "a.zip");
        SendPlan p = plan({"a.zip"});
        p.journalPath = dir.str(); // a directory: no journal can be opened there
        p.deleteAfterSend = true;
        p.requireJournal = required;
        const SendReport report = send(p);
        EXPECT_EQ(report.journalError, EISDIR);
        EXPECT_EQ(report.files[0].journalError, EISDIR);
        // A journal that fails is reported in both passes, but only the plan that requires one
        // keeps the processor from starting. Its file then counts as Failed and is not deleted.
        EXPECT_EQ(report.files[0].ran, !required);
        EXPECT_EQ(report.files[0].outcome, required ? FileOutcome::Failed : FileOutcome::Sent);
        EXPECT_EQ(fs::exists(file("a.zip")), required) << "deleted only once sent";
        if (required) {
            // No journal can be read back here, so the entry is composed directly to check the
            // words it would have had.
            EXPECT_EQ(journalEntryFor(report.files[0], report, p.echo, false).reason,
                      "not started: the journal cannot be written: Is a directory");
        }
    }
    // Over both passes: the send that did not require the journal ran, the other did not.
    EXPECT_EQ(hatchedFiles().size(), 1u);
}

// --- The guard against sending a file twice ----------------------------------------------

// A run whose started line has no outcome (dresk killed during it) may have sent its file: the
// guard asks about it as about an earlier send, and says its fate is unknown; the same whether
// the journal is read whole or a watcher's index looks.
TEST_F(Send, TheGuardCountsARunNoOutcomeAnswered) {
    for (const bool fromIndex : {false, true}) {
        SCOPED_TRACE(fromIndex ? "index" : "whole journal");
        // Each pass has a journal of its own. With a shared one, the b.zip sent in the first pass
        // would count as an earlier send in the second and be asked about too.
        const std::string journalPath = dir.file(fromIndex ? "index.log" : "whole.log");
        JournalWriter writer;
        ASSERT_EQ(writer.open(journalPath), 0);
        // Only a started line is written, with no outcome after it, which is what a program killed
        // during the run leaves behind. Its time is set by hand so that the question can be
        // checked for it.
        JournalEntry crashed = line("a.zip", Outcome::Started, "", false);
        crashed.when = "2024-06-01 03:00:00";
        ASSERT_EQ(writer.append(crashed), 0);
        writer.close();
        JournalIndex index(journalPath);
        writeFile(record, "");
        // A fresh object rather than just a new answer: it also empties asked, so the count below
        // is that of this pass.
        question = Question(GuardAnswer::SendOthers);
        SendPlan p = plan({"a.zip", "b.zip"});
        p.journalPath = journalPath;
        if (fromIndex)
            p.journalIndex = &index;
        const SendReport report = send(p);
        ASSERT_EQ(question.asked.size(), 1u);
        ASSERT_EQ(question.asked[0].size(), 1u);
        EXPECT_TRUE(question.asked[0][0].unknown);
        EXPECT_EQ(question.asked[0][0].when, "2024-06-01 03:00:00");
        EXPECT_EQ(report.files[0].outcome, FileOutcome::Skipped);
        // With SendOthers the doubtful file is left out like one known to be sent, and only b.zip
        // goes.
        EXPECT_EQ(hatchedFiles(), std::vector<std::string>{file("b.zip")});
    }
}

struct GuardCase {
    const char* name;
    GuardAnswer answer;
    std::vector<std::string> hatched; // besides the earlier send of a.zip
    SendEnding ending;
};

class Guard : public Send, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(Guard, AsksOnceAboutFilesSentBeforeAndFollowsTheAnswer) {
    const GuardCase& c = GetParam();
    // Goes into SU.FILES and makes a.zip the one earlier send that should be found. The record is
    // emptied after each preparing send, so that hatchedFiles() shows only the guarded one.
    send(plan({"a.zip"}));
    writeFile(dir.file("record"), "");
    question.answer = c.answer;

    // b.zip went before, but into another echo; c.zip has a.zip's name elsewhere but other bytes.
    SendPlan other = plan({"b.zip"});
    other.echo = "FIDO.DOCS";
    send(other);
    writeFile(dir.file("record"), "");

    SendPlan p = plan({"a.zip", "b.zip", "c.zip"});
    // Differs from the earlier echo in case only; if case mattered, a.zip would not be found and
    // no question would be asked.
    p.echo = "su.files"; // echoes match without regard to case
    const SendReport report = send(p);
    // The count covers all three sends of the test, so it also shows that the two preparing ones
    // asked nothing. The index in the question is the file's place in the plan.
    ASSERT_EQ(question.asked.size(), 1u);
    ASSERT_EQ(question.asked[0].size(), 1u);
    EXPECT_EQ(question.asked[0][0].index, 0u);
    EXPECT_EQ(question.asked[0][0].path, file("a.zip"));
    EXPECT_EQ(report.ending, c.ending);
    std::vector<std::string> expected;
    for (const std::string& name : c.hatched)
        expected.push_back(file(name));
    EXPECT_EQ(hatchedFiles(), expected);
}

// Cancel at the question starts no run, not even of the files that were never sent, and ends as
// HeldBack, which sets it apart from a send cancelled by the user later on.
INSTANTIATE_TEST_SUITE_P(
    Answers, Guard,
    ::testing::Values(
        GuardCase{"again", GuardAnswer::SendAgain, {"a.zip", "b.zip", "c.zip"}, SendEnding::Ran},
        GuardCase{"others", GuardAnswer::SendOthers, {"b.zip", "c.zip"}, SendEnding::Ran},
        GuardCase{"cancel", GuardAnswer::Cancel, {}, SendEnding::HeldBack}),
    test::caseName<GuardCase>);

TEST_F(Send, OnlyASendThatWentCountsAndNothingIsLeftWhenAllAreSkipped) {
    {
        // The exit code applies to this send only; the block ends it so that the next one
        // succeeds.
        ScopedEnv fails("FAKE_KELTO_EXIT", "1");
        send(plan({"a.zip"}));
    }
    send(plan({"a.zip"}));
    EXPECT_TRUE(question.asked.empty()) << "a failed run is no earlier send";

    question.answer = GuardAnswer::SendOthers;
    // The third send of the same file is the first to be asked about, because the second one went.
    // Its only file is then skipped, which leaves NothingToSend and still two outcomes in the
    // journal: one failed, one sent.
    const SendReport report = send(plan({"a.zip"}));
    EXPECT_EQ(question.asked.size(), 1u);
    EXPECT_EQ(report.ending, SendEnding::NothingToSend);
    EXPECT_EQ(report.files[0].outcome, FileOutcome::Skipped);
    EXPECT_EQ(journal().size(), 2u) << "a skipped file gets no line";

    SendPlan unguarded = plan({"a.zip"});
    // Without the guard the same file goes again unasked: the number of questions stays at 1 and
    // the journal grows to three outcomes.
    unguarded.guard = false;
    send(unguarded);
    EXPECT_EQ(question.asked.size(), 1u);
    EXPECT_EQ(journal().size(), 3u);
}

// --- Stopping a run ----------------------------------------------------------------------

struct StoppedCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    // The time between SIGTERM and SIGKILL. An hour means the processor must end by itself on
    // SIGTERM for the test to finish; 100 ms lets the row that ignores SIGTERM reach SIGKILL.
    SendControl::Duration graceBeforeKill;
    bool quit;   // stopNow() rather than cancel()
    bool exited; // the processor ended by exit() rather than by our signal
    int signal;
};

class StoppedFile : public Send, public ::testing::WithParamInterface<StoppedCase> {};

// Stopped while the first of three files is hatched by a processor that would sleep for a
// minute: the send ends there, and that file is kept however its processor ended.
TEST_P(StoppedFile, IsKeptAndTheSendEnds) {
    const StoppedCase& c = GetParam();
    // A deque builds its elements in place and does not move them as it grows, so ScopedEnv need
    // not be movable, as it would have to be in a vector.
    std::deque<ScopedEnv> env;
    for (const auto& [name, value] : c.env)
        env.emplace_back(name, value);
    ScopedEnv sleep("FAKE_KELTO_SLEEP_MS", "60000");
    const std::string ready = dir.file("ready");
    ScopedEnv readyEnv("FAKE_KELTO_READY", ready);

    SendPlan p = plan({"a.zip", "b.zip", "c.zip"});
    p.deleteAfterSend = true;
    // The first wait is short, so a cancel does not let the minute-long run finish as it does with
    // the default control. The second wait comes from the row. Control and report are declared
    // outside the block below because they must outlive the helper that uses them.
    SendControl control(100ms, c.graceBeforeKill);
    SendReport report;
    {
        // Stops only once the processor has said it is ready. An earlier stop could come before
        // the run and would then test a file that was never started.
        WhenFakeKeltoReady stop(ready,
                                [&](pid_t) { c.quit ? control.stopNow() : control.cancel(); });
        report = send(p, control);
    }

    ASSERT_EQ(report.files.size(), 3u);
    const FileReport& stopped = report.files[0];
    EXPECT_TRUE(stopped.run.stoppedByUser);
    // Decided by the stop, not by how the processor ended: the row that exits with 0 has exited
    // true and signal 0, yet its file is Cancelled and kept.
    EXPECT_EQ(stopped.outcome, c.quit ? FileOutcome::Stopped : FileOutcome::Cancelled);
    EXPECT_EQ(stopped.run.exited, c.exited);
    EXPECT_EQ(stopped.run.signal, c.signal);
    EXPECT_FALSE(stopped.deleted);
    EXPECT_TRUE(fs::exists(file("a.zip")));
    EXPECT_FALSE(report.files[1].ran);
    EXPECT_TRUE(hatchedFiles().empty()); // no run got to its record
    EXPECT_EQ(report.sentCount(), 0u);
    const std::vector<JournalEntry> lines = journal();
    // The two files that never started get lines as well, after that of the stopped one.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].reason, c.quit ? "processor stopped: the program was quitting"
                                      : "processor stopped: the send was cancelled");
    EXPECT_EQ(lines[0].outcome, c.quit ? Outcome::Stopped : Outcome::Cancelled);
}

// Each row gives the expected exited flag and signal last. A death by signal has exited false and
// the signal's number; a processor that catches SIGTERM and exits has true and 0. The last row
// repeats the first with stopNow(), so only the outcome and the wording change.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoppedFile,
    ::testing::Values(
        StoppedCase{"ended by SIGTERM", {}, 1h, false, false, SIGTERM},
        StoppedCase{"killed for ignoring SIGTERM",
                    {{"FAKE_KELTO_IGNORE_TERM", "1"}},
                    100ms,
                    false,
                    false,
                    SIGKILL},
        // It says all is well, but it was cut short: its file is not to go.
        StoppedCase{"exits 0 on SIGTERM", {{"FAKE_KELTO_TERM_EXIT", "0"}}, 1h, false, true, 0},
        StoppedCase{"program quitting", {}, 1h, true, false, SIGTERM}),
    test::caseName<StoppedCase>);

} // namespace
} // namespace dresk::test
