/*
 * Puts into words why a file, or a whole send, ended as it did. fileReason() picks the source by
 * outcome: the refusal, the earlier send, the send's ending, or the run's own result. The order of
 * tests matters in the run's case, since several fields can be set at once and the first match
 * gives the text.
 */
#include "send/ReportText.h"

#include <cstring>

namespace dresk {

namespace {

// A run's end, or why it never began.
std::string runReason(const FileReport& file, bool quitting) {
    const RunResult& run = file.run;
    // Both conditions are needed: when the plan does not require the journal, a file can run
    // despite a journal error, and its reason must then come from the run.
    if (!file.ran && file.journalError != 0)
        return std::string("not started: the journal cannot be written: ") +
               std::strerror(file.journalError);
    if (!file.ran)
        return "not started: the send was cancelled";
    // Tested before the signal, or a run that we ended with one would read as "killed by signal".
    if (run.stoppedByUser)
        return quitting ? "processor stopped: the program was quitting"
                        : "processor stopped: the send was cancelled";
    if (!run.started)
        return std::string("cannot start: ") + std::strerror(run.startError);
    // The exit status counts only for a process that exited by itself; one ended by signal 9 gives
    // "killed by signal 9".
    if (!run.exited)
        return "killed by signal " + std::to_string(run.signal);
    return "exit status " + std::to_string(run.exitStatus);
}

// Why a file that never ran did not, from how its send ended.
std::string notRunReason(const FileReport& file, const SendReport& report, bool quitting) {
    // The send's ending explains these files, as they hold no run of their own.
    switch (report.ending) {
    case SendEnding::Ran: // a rehearsal's file that would run
    case SendEnding::NothingToSend:
        return {};
    case SendEnding::Refused:
        return "not sent: the send was refused";
    case SendEnding::Cancelled:
        return quitting ? "not sent: the program was quitting" : "not sent: the send was cancelled";
    case SendEnding::HeldBack:
        // Holding back stops every file, not just the repeated ones. If one of three files went
        // before, that one tells when, and the other two get the general sentence.
        return file.earlier ? earlierReason(*file.earlier, "this echo")
                            : "not sent: files of the send went into this echo before";
    }
    return {};
}

} // namespace

std::string fileReason(const FileReport& file, const SendReport& report, bool quitting) {
    switch (file.outcome) {
    case FileOutcome::Sent:
        return {};
    case FileOutcome::Refused:
        // The fallback word covers a report that carries no refusal.
        return report.refusal ? refusalReason(*report.refusal) : "refused";
    case FileOutcome::Skipped:
        return file.earlier ? earlierReason(*file.earlier, "this echo") : "left out";
    case FileOutcome::NotRun:
        return notRunReason(file, report, quitting);
    case FileOutcome::Failed:
    case FileOutcome::Cancelled:
    case FileOutcome::Stopped:
        // These outcomes are explained by the run, or by why it did not start.
        break;
    }
    return runReason(file, quitting);
}

std::string refusalReason(const SendRefusal& refusal) {
    // The texts leave out the file's path, which the journal entry carries in its own field.
    switch (refusal.kind) {
    case SendRefusal::Kind::PathNotInCodePage:
        return "path not representable in the code page " + refusal.codePage;
    case SendRefusal::Kind::DescriptionNotInCodePage:
        return "description not representable in the code page " + refusal.codePage;
    case SendRefusal::Kind::NotARegularFile:
        // A nonzero error means the file's status could not be read, for instance because it is
        // gone; zero means it was read and showed another kind, such as a directory.
        return refusal.error != 0
                   ? std::string("not a regular file: ") + std::strerror(refusal.error)
                   : "not a regular file";
    }
    return {};
}

std::string earlierReason(const EarlierFile& earlier, std::string_view echo) {
    // A start without a recorded outcome proves neither success nor failure, so the wording leaves
    // both open.
    if (earlier.unknown)
        return "a run of it into " + std::string(echo) + " started on " + earlier.when +
               " and its outcome is unknown (dresk was stopped during it); it may have been sent";
    return "it went into " + std::string(echo) + " on " + earlier.when;
}

} // namespace dresk
