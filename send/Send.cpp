#include "send/Send.h"

#include "base/FileSystem.h"
#include "describe/OwnDescription.h"
#include "hatch/HatchCommand.h"
#include "journal/DuplicateGuard.h"
#include "journal/FileCrc.h"
#include "journal/JournalWriter.h"
#include "journal/SendHistory.h"
#include "send/JournalLines.h"

#include <cerrno>

namespace dresk {

namespace {

// The send's lines. Only started lines are synced, each before its run: a started line lost
// with the power could let a file go twice. An outcome line lost so leaves its run's start
// unanswered, which the guard takes for a send that may have gone: the safe side, so the
// lines after the runs are left to the system to write back.
class Journal {
public:
    explicit Journal(const std::string& path, int& error) : error_(error) {
        openError_ = writer_.open(path);
        note(openError_);
    }
    // 0, or the errno of what failed.
    int write(const JournalEntry& entry) {
        if (!writer_.isOpen())
            return openError_;
        return note(writer_.append(entry));
    }
    int writeDurably(const JournalEntry& entry) {
        if (const int error = write(entry))
            return error;
        return note(writer_.sync());
    }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

private:
    int note(int error) {
        if (error != 0 && error_ == 0)
            error_ = error;
        return error;
    }
    JournalWriter writer_;
    int openError_ = 0;
    int& error_;
};

// Each file's checksum and, when asked, its own description; false when cancelled.
bool checkFiles(const SendPlan& plan, const std::string& typed, SendReport& report,
                SendObserver& observer, const SendControl& control) {
    const std::atomic<bool>* stop = control.cancelFlag();
    const std::size_t count = report.files.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (control.cancelled())
            return false;
        FileReport& file = report.files[i];
        observer.checking(i, count, file.path);
        if (plan.ownDescriptions) {
            const DescribeResult own = findOwnDescription(
                file.path, plan.pages.dizName(), plan.archiveHelper, stop, plan.descriptionLength);
            if (own.description) {
                // A file's characters never stop its send: what the code page lacks goes with
                // its nearest stand-in, and the report says so.
                AdaptedText ansi = plan.pages.adaptUtf8ToAnsi(own.description->text);
                file.description = std::move(ansi.bytes);
                file.descriptionAdapted = ansi.adapted;
                file.ownSource = own.description->source;
            }
        }
        if (!file.ownSource)
            file.description = typed;
        // Read on the send's thread: a file of some hundred megabytes holds nothing up.
        const FileCrc sum = fileCrc32(file.path, stop);
        file.size = sum.size;
        file.crc = sum.crc;
        file.sumRead = sum.ok();
    }
    return !control.cancelled();
}

// The files sent into the same echo before; a checksum that could not be read matches
// nothing it should.
std::vector<EarlierFile> findEarlier(const SendPlan& plan, SendReport& report,
                                     const SendControl& control) {
    std::vector<GuardTarget> targets;
    targets.reserve(report.files.size());
    for (const FileReport& file : report.files)
        targets.push_back({file.path, file.size, file.crc});
    std::vector<EarlierSend> found;
    if (plan.journalIndex != nullptr) {
        // A journal that cannot be read now is looked at again at the next send; what the
        // index read before still counts.
        plan.journalIndex->refresh(control.cancelFlag());
        found = plan.journalIndex->findEarlierSends(plan.echo, targets);
    } else {
        const SendHistory history = SendHistory::read(plan.journalPath, control.cancelFlag());
        found = findEarlierSends(history, plan.echo, targets);
    }
    std::vector<EarlierFile> earlier;
    for (const EarlierSend& send : found) {
        FileReport& file = report.files[send.target];
        if (!file.sumRead)
            continue;
        file.earlier = EarlierFile{send.target, send.when, send.path, send.unknown};
        earlier.push_back(*file.earlier);
    }
    return earlier;
}

void refuse(SendReport& report, FileReport& file, SendRefusal refusal) {
    report.ending = SendEnding::Refused;
    report.refusal = std::move(refusal);
    file.outcome = FileOutcome::Refused;
}

// A file that is not a regular one refuses the send before any is read: a FIFO would block
// the checksum for ever, and a file that has gone could only fail its run.
bool refuseIrregularFiles(const std::string& typed, SendReport& report) {
    for (FileReport& file : report.files) {
        const std::optional<FileStatus> status = fileStatus(file.path);
        const int error = status ? 0 : errno;
        if (status && status->kind == FileKind::Regular)
            continue;
        file.description = typed;
        refuse(report, file,
               SendRefusal{SendRefusal::Kind::NotARegularFile, file.path, {}, {}, error});
        return true;
    }
    return false;
}

// Steps 1 and 2, and every file's command into its argv; false when the send ends here, as
// report says.
bool prepare(const SendPlan& plan, SendQuestion& question, SendObserver& observer,
             const SendControl& control, SendReport& report) {
    report.files.resize(plan.files.size());
    for (std::size_t i = 0; i < plan.files.size(); ++i)
        report.files[i].path = plan.files[i];

    const std::optional<std::string> typed = plan.pages.utf8ToAnsi(plan.typedDescription);
    if (!typed) {
        report.ending = SendEnding::Refused;
        const std::optional<UnwritableCharacter> first =
            plan.pages.firstUnwritableInAnsi(plan.typedDescription);
        report.refusal = SendRefusal{SendRefusal::Kind::DescriptionNotInCodePage,
                                     {},
                                     plan.pages.ansiName(),
                                     first ? first->character : "",
                                     0};
        return false;
    }
    if (refuseIrregularFiles(*typed, report))
        return false;

    if (!checkFiles(plan, *typed, report, observer, control)) {
        report.ending = SendEnding::Cancelled;
        return false;
    }
    if (plan.guard) {
        const std::vector<EarlierFile> earlier = findEarlier(plan, report, control);
        if (control.cancelled()) {
            report.ending = SendEnding::Cancelled;
            return false;
        }
        if (!earlier.empty()) {
            const GuardAnswer answer = question.askAboutEarlierSends(earlier, report.files);
            if (control.cancelled()) {
                report.ending = SendEnding::Cancelled;
                return false;
            }
            if (answer == GuardAnswer::Cancel) {
                report.ending = SendEnding::HeldBack;
                return false;
            }
            if (answer == GuardAnswer::SendOthers)
                for (const EarlierFile& file : earlier)
                    report.files[file.index].outcome = FileOutcome::Skipped;
            if (report.attemptedCount() == 0) {
                report.ending = SendEnding::NothingToSend;
                return false;
            }
        }
    }

    // Every command is composed before the first run, so that a path the processor could
    // never be given refuses the whole send before anything has happened.
    const HatchComposer composer(plan.processorPath, plan.configPath, plan.pages);
    for (FileReport& file : report.files) {
        if (file.outcome == FileOutcome::Skipped)
            continue;
        const HatchComposition composed = composer.compose(file.path, plan.echo, file.description);
        if (const auto* refusal = std::get_if<HatchRefusal>(&composed)) {
            switch (refusal->reason) {
            case HatchRefusal::Reason::PathNotInOemCodePage:
                refuse(report, file,
                       SendRefusal{SendRefusal::Kind::PathNotInCodePage,
                                   refusal->subject,
                                   plan.pages.oemName(),
                                   {},
                                   0});
                break;
            }
            return false;
        }
        const HatchCommand& command = std::get<HatchCommand>(composed);
        file.argv = command.argv();
        file.commandLine = command.commandLine();
    }
    report.ending = SendEnding::Ran;
    return true;
}

} // namespace

SendReport performSend(const SendPlan& plan, SendQuestion& question, SendObserver& observer,
                       const SendControl& control) {
    SendReport report;
    if (!prepare(plan, question, observer, control, report)) {
        // A file refused gets its line; a description refused concerns no file in particular.
        if (report.ending == SendEnding::Refused) {
            for (const FileReport& file : report.files) {
                if (file.outcome != FileOutcome::Refused)
                    continue;
                Journal journal(plan.journalPath, report.journalError);
                journal.write(journalEntryFor(file, report, plan.echo, false));
            }
        }
        return report;
    }

    Journal journal(plan.journalPath, report.journalError);
    const std::size_t count = report.attemptedCount();
    std::size_t position = 0;
    for (FileReport& file : report.files) {
        if (file.outcome == FileOutcome::Skipped)
            continue;
        if (control.cancelled()) {
            file.outcome = FileOutcome::Cancelled;
            continue;
        }
        observer.starting(position++, count, file.path);
        // Written, and on the disk, before the processor can do anything: should dresk be
        // killed or the power fail during the run, the journal still says it began.
        file.journalError = journal.writeDurably(startedEntryFor(file, plan.echo));
        if (file.journalError != 0 && plan.requireJournal) {
            file.outcome = FileOutcome::Failed;
            observer.finished(position - 1, file);
            continue;
        }
        file.ran = true;
        file.run = runProcess(file.argv, file.commandLine, plan.workingDirectory, control);
        if (file.run.succeeded())
            file.outcome = FileOutcome::Sent;
        else if (file.run.stoppedByUser)
            file.outcome = control.stoppingNow() ? FileOutcome::Stopped : FileOutcome::Cancelled;
        else
            file.outcome = FileOutcome::Failed;
        observer.finished(position - 1, file);
    }

    // Only now, with every run over, are files deleted; and only those that were sent.
    if (plan.deleteAfterSend) {
        for (FileReport& file : report.files) {
            if (file.outcome != FileOutcome::Sent)
                continue;
            if (const int error = removeFile(file.path); error == 0)
                file.deleted = true;
            else
                file.deleteError = error;
        }
    }

    for (const FileReport& file : report.files)
        if (file.outcome != FileOutcome::Skipped)
            journal.write(journalEntryFor(file, report, plan.echo, control.stoppingNow()));
    return report;
}

SendReport rehearseSend(const SendPlan& plan, SendQuestion& question, SendObserver& observer,
                        const SendControl& control) {
    SendReport report;
    prepare(plan, question, observer, control, report);
    return report;
}

} // namespace dresk
