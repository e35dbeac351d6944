/*
 * Builds the journal entries of a send from its file reports: a started entry before a run, and an
 * outcome entry afterwards or on a refusal. Both copy the same echo, path, size and checksum from
 * the report.
 */
#include "send/JournalLines.h"

#include "send/ReportText.h"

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
        // Three outcomes share one journal keyword, so the entry's reason is what tells them
        // apart.
        return Outcome::Cancelled;
    case FileOutcome::Stopped:
        return Outcome::Stopped;
    case FileOutcome::Refused:
        return Outcome::Refused;
    }
    return Outcome::Failed;
}

} // namespace

JournalEntry journalEntryFor(const FileReport& file, const SendReport& report,
                             const std::string& echo, bool quitting) {
    JournalEntry entry;
    entry.outcome = journalOutcome(file.outcome);
    // Needs the whole report, because a refusal or an ending that kept a file from running is
    // stored there, not in the file.
    entry.reason = fileReason(file, report, quitting);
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
    // Reason and deleted keep their defaults, as nothing has run yet.
    entry.outcome = Outcome::Started;
    entry.echo = echo;
    entry.path = file.path;
    entry.size = file.size;
    entry.crc = file.crc;
    entry.description = file.description;
    return entry;
}

} // namespace dresk
