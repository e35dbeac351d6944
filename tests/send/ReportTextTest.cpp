/*
 * Checks the words that fileReason gives for one file of a send. Each table row holds a file
 * report built by the small helpers below, the ending of its send and whether the program was
 * quitting. The single test puts that file into a one-file report and compares the text returned.
 * The rows cover a file's own run, a stop, a refusal, and files that never ran because of how the
 * whole send ended.
 */
#include "send/ReportText.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace dresk::test {
namespace {

// One file of a report and how its send ended, and the words every English front end and the
// journal give it.
struct ReasonCase {
    const char* name;
    FileReport file;
    SendEnding ending;
    // Handed to fileReason beside the report, which does not carry it: one and the same Cancelled
    // ending reads "the send was cancelled" or "the program was quitting" depending on this flag
    // alone.
    bool quitting;
    const char* reason;
};

// With ran set, the run looks like one that started and exited by itself; rows for other fates
// then change single fields through withRun. Without it, started and exited are both false, as for
// a file whose turn never came.
FileReport file(FileOutcome outcome, bool ran = false) {
    FileReport f;
    f.outcome = outcome;
    f.ran = ran;
    f.run.started = ran;
    f.run.exited = ran;
    return f;
}

// Works on its own copy of the report and returns it, so it can wrap file() inside a table row.
// The plain function pointer is enough because the rows' lambdas capture nothing.
FileReport withRun(FileReport f, void (*change)(RunResult&)) {
    change(f.run);
    return f;
}

FileReport sentBefore(FileOutcome outcome, bool unknown) {
    FileReport f = file(outcome);
    f.earlier = EarlierFile{0, "2026-12-01 10:00:00", "/out/a.zip", unknown};
    return f;
}

class Reasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(Reasons, AreTheSameWordsEverywhere) {
    const ReasonCase& c = GetParam();
    SendReport report;
    report.ending = c.ending;
    // A refused send must carry its refusal, since the code page named in the expected text,
    // CP866, comes from there and not from the file.
    if (c.ending == SendEnding::Refused)
        report.refusal =
            SendRefusal{SendRefusal::Kind::PathNotInCodePage, "/out/€.zip", "CP866", {}, 0};
    report.files = {c.file};
    EXPECT_EQ(fileReason(c.file, report, c.quitting), c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, Reasons,
    ::testing::Values(
        ReasonCase{"sent", file(FileOutcome::Sent, true), SendEnding::Ran, false, ""},
        ReasonCase{"a rehearsal's run", file(FileOutcome::NotRun), SendEnding::Ran, false, ""},
        ReasonCase{"exit status",
                   withRun(file(FileOutcome::Failed, true), [](RunResult& r) { r.exitStatus = 3; }),
                   SendEnding::Ran, false, "exit status 3"},
        ReasonCase{"killed",
                   withRun(file(FileOutcome::Failed, true),
                           [](RunResult& r) {
                               r.exited = false;
                               r.signal = SIGKILL;
                           }),
                   SendEnding::Ran, false, "killed by signal 9"},
        ReasonCase{"could not start",
                   withRun(file(FileOutcome::Failed, true),
                           [](RunResult& r) {
                               // Only started is taken back; exited stays true from file(). The
                               // expected text therefore shows that a failed start is reported as
                               // such even when the other fields look like a normal exit.
                               r.started = false;
                               r.startError = ENOENT;
                           }),
                   SendEnding::Ran, false, "cannot start: No such file or directory"},
        ReasonCase{"stopped by a cancel",
                   withRun(file(FileOutcome::Cancelled, true),
                           [](RunResult& r) { r.stoppedByUser = true; }),
                   SendEnding::Ran, false, "processor stopped: the send was cancelled"},
        ReasonCase{
            "stopped by quitting",
            withRun(file(FileOutcome::Stopped, true), [](RunResult& r) { r.stoppedByUser = true; }),
            SendEnding::Ran, true, "processor stopped: the program was quitting"},
        ReasonCase{"never started", file(FileOutcome::Cancelled), SendEnding::Ran, false,
                   "not started: the send was cancelled"},
        ReasonCase{"refused", file(FileOutcome::Refused), SendEnding::Refused, false,
                   "path not representable in the code page CP866"},
        ReasonCase{"another file refused", file(FileOutcome::NotRun), SendEnding::Refused, false,
                   "not sent: the send was refused"},
        ReasonCase{"cancelled before any run", file(FileOutcome::NotRun), SendEnding::Cancelled,
                   false, "not sent: the send was cancelled"},
        ReasonCase{"quitting before any run", file(FileOutcome::NotRun), SendEnding::Cancelled,
                   true, "not sent: the program was quitting"},
        ReasonCase{"held back", sentBefore(FileOutcome::NotRun, false), SendEnding::HeldBack, false,
                   "it went into this echo on 2026-12-01 10:00:00"},
        ReasonCase{"held back with the others", file(FileOutcome::NotRun), SendEnding::HeldBack,
                   false, "not sent: files of the send went into this echo before"},
        ReasonCase{"left out, fate unknown", sentBefore(FileOutcome::Skipped, true),
                   SendEnding::NothingToSend, false,
                   "a run of it into this echo started on 2026-12-01 10:00:00 and its outcome "
                   "is unknown (dresk was stopped during it); it may have been sent"}),
    caseName<ReasonCase>);

} // namespace
} // namespace dresk::test
