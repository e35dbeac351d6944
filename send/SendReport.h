#pragma once

#include "describe/DescriptionSource.h"
#include "hatch/ProcessRunner.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dresk {

// What became of one file of a send.
enum class FileOutcome {
    Sent,      // its run exited with status 0
    Failed,    // the processor could not start, exited with another status or was killed
    Cancelled, // the send was cancelled: its run was stopped, or never started
    Stopped,   // the program was quitting and stopped its run
    Refused,   // refused before any run; the send's refusal says why
    Skipped,   // left out after the question about earlier sends
    NotRun,    // nothing ran: the send was refused or abandoned before its first run
};

// A file that went into the same echo before, or may have.
struct EarlierFile {
    std::size_t index = 0; // of the file in the plan
    std::string when;      // the time of the latest such send, as the journal has it
    std::string path;      // the path it was sent from then
    // The latest was a run whose fate is unknown: its started line has no outcome line, as
    // when dresk was killed or the machine lost power during it. when is its start.
    bool unknown = false;
};

struct FileReport {
    std::string path;
    std::uint64_t size = 0; // and the CRC-32 of the file's bytes, as the journal records them
    std::uint32_t crc = 0;
    bool sumRead = false; // false when the file could not be read whole
    // The description its run got, in the "ANSI" code page, and where it came from: the
    // file's own (ownSource) or the typed one.
    std::string description;
    std::optional<DescriptionSource> ownSource;
    // The file's own description had characters the "ANSI" code page lacks: it went with the
    // nearest the page has.
    bool descriptionAdapted = false;
    std::optional<EarlierFile> earlier;
    // The words the processor gets for this file, once the send has composed its command, and
    // the same as one classic line (what a Windows processor reads).
    std::vector<std::string> argv;
    std::string commandLine;

    FileOutcome outcome = FileOutcome::NotRun;
    bool ran = false;
    RunResult run;
    // errno of the started line that could not be written or synced before the run; with
    // SendPlan::requireJournal the run then did not start, and the file failed.
    int journalError = 0;
    bool deleted = false;
    int deleteError = 0; // errno of a deletion that failed
};

// Why a send ran nothing at all.
struct SendRefusal {
    enum class Kind {
        // The typed description has a character the "ANSI" code page lacks.
        DescriptionNotInCodePage,
        // A file's path cannot be written in the "OEM" code page the processor reads.
        PathNotInCodePage,
        // A file is not there, or is something else than a regular file (a directory, a
        // FIFO, a device): its checksum could not be read, or would never end.
        NotARegularFile,
    };
    Kind kind = Kind::PathNotInCodePage;
    std::string path;      // the file, for PathNotInCodePage and NotARegularFile
    std::string codePage;  // the code page that could not hold it
    std::string character; // the first character it could not hold (UTF-8), for the description
    int error = 0;         // for NotARegularFile: errno of the failed stat, 0 when it is there
};

// How a send ended: with its runs, or why nothing ran.
enum class SendEnding {
    Ran,           // the runs took place (some may have failed or been cancelled)
    Refused,       // nothing ran: see refusal, for the reason and its subject
    Cancelled,     // nothing ran: cancelled, or the program was ending, before the first run
    HeldBack,      // nothing ran: the guard's question about earlier sends was answered Cancel
    NothingToSend, // nothing ran: every file went before and was left out, as answered
};

struct SendReport {
    SendEnding ending = SendEnding::Ran;
    std::optional<SendRefusal> refusal;
    // Every file of the plan, in its order.
    std::vector<FileReport> files;
    // errno of the first journal line or sync that failed, else 0.
    int journalError = 0;

    // Files that were to run: all but the skipped ones.
    std::size_t attemptedCount() const;
    std::size_t sentCount() const;
    bool allSent() const { return sentCount() == attemptedCount(); }
    std::size_t deletedCount() const;
    std::size_t deleteFailures() const;
    // Files whose own description went adapted to the "ANSI" code page.
    std::size_t adaptedDescriptions() const;
};

} // namespace dresk
