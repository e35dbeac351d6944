#include "send/JournalLines.h"

#include <cstring>

namespace dresk {

namespace {

Outcome journalOutcome(FileOutcome outcome) {
    switch (outcome) {
    case FileOutcome::Sent:
        return Outcome::Sent;
    case FileOutcome::Failed:
        return Outcome::Failed;
    case FileOutcome::Cancelled:
    case FileOutcome::NotRun:
    case FileOutcome::Skipped:
        return Outcome::Cancelled;
    case FileOutcome::Stopped:
        return Outcome::Stopped;
    case FileOutcome::Refused:
        return Outcome::Refused;
    }
    return Outcome::Failed;
}

std::string runReason(const FileReport& file, bool quitting) {
    const RunResult& run = file.run;
    if (file.outcome == FileOutcome::Sent || file.outcome == FileOutcome::Refused)
        return {};
    if (!file.ran && file.outcome == FileOutcome::Failed && file.journalError != 0)
        return std::string("not started: the journal cannot be written: ") +
               std::strerror(file.journalError);
    if (!file.ran)
        return "not started: the send was cancelled";
    if (run.stoppedByUser)
        return quitting ? "processor stopped: the program was quitting"
                        : "processor stopped: the send was cancelled";
    if (!run.started)
        return std::string("cannot start: ") + std::strerror(run.startError);
    if (!run.exited)
        return "killed by signal " + std::to_string(run.signal);
    return "exit status " + std::to_string(run.exitStatus);
}

} // namespace

JournalEntry journalEntryFor(const FileReport& file, const std::string& echo, bool quitting) {
    JournalEntry entry;
    entry.outcome = journalOutcome(file.outcome);
    entry.reason = runReason(file, quitting);
    entry.echo = echo;
    entry.path = file.path;
    entry.size = file.size;
    entry.crc = file.crc;
    entry.deleted = file.deleted;
    entry.description = file.description;
    return entry;
}

JournalEntry startedEntryFor(const FileReport& file, const std::string& echo) {
    JournalEntry entry;
    entry.outcome = Outcome::Started;
    entry.echo = echo;
    entry.path = file.path;
    entry.size = file.size;
    entry.crc = file.crc;
    entry.description = file.description;
    return entry;
}

std::string refusalReason(const SendRefusal& refusal) {
    switch (refusal.kind) {
    case SendRefusal::Kind::PathNotInCodePage:
        return "path not representable in the code page " + refusal.codePage;
    case SendRefusal::Kind::DescriptionNotInCodePage:
        return "description not representable in the code page " + refusal.codePage;
    case SendRefusal::Kind::NotARegularFile:
        return refusal.error != 0
                   ? std::string("not a regular file: ") + std::strerror(refusal.error)
                   : "not a regular file";
    }
    return {};
}

} // namespace dresk
