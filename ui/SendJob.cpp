#include "ui/SendJob.h"

#include "base/Paths.h"
#include "describe/OwnDescription.h"
#include "journal/JournalWriter.h"
#include "journal/SendHistory.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <cstring>

namespace dresk {

namespace {

// Hands each start of a run over to the window's thread; touches no widget.
class Relay : public SendObserver {
public:
    explicit Relay(SendJob& job) : job_(job) {}
    void starting(std::size_t index, std::size_t count, const std::string& path) override {
        const std::string_view name = fileNameOf(path);
        emit job_.starting(static_cast<int>(index), static_cast<int>(count),
                           QFile::decodeName(QByteArray(name.data(), qsizetype(name.size()))));
    }

private:
    SendJob& job_;
};

// What became of a file, for the journal; reasons are kept short and in English, as the
// outcome keywords are, so that the journal reads the same in any language.
void describeOutcome(const FileResult& file, bool quitting, JournalEntry& entry) {
    const RunResult& run = file.run;
    if (run.succeeded()) {
        entry.outcome = Outcome::Sent;
    } else if (!file.ran) {
        entry.outcome = Outcome::Cancelled;
        entry.reason = "not started: the send was cancelled";
    } else if (run.stoppedByUser) {
        entry.outcome = quitting ? Outcome::Stopped : Outcome::Cancelled;
        entry.reason = quitting ? "processor stopped: the program was quitting"
                                : "processor stopped: the send was cancelled";
    } else if (!run.started) {
        entry.outcome = Outcome::Failed;
        entry.reason = std::string("cannot start: ") + std::strerror(run.startError);
    } else if (!run.exited) {
        entry.outcome = Outcome::Failed;
        entry.reason = "killed by signal " + std::to_string(run.signal);
    } else {
        entry.outcome = Outcome::Failed;
        entry.reason = "exit status " + std::to_string(run.exitStatus);
    }
}

} // namespace

SendJob::SendJob(SendSetup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)),
      control_(setup_.graceBeforeTerm, setup_.graceBeforeKill) {
    pool_.setMaxThreadCount(1); // the check, then the runs: one after the other
    connect(&checkWatcher_, &QFutureWatcher<SendCheck>::finished, this, [this] {
        check_ = checkWatcher_.result();
        emit checked();
    });
    connect(&sendWatcher_, &QFutureWatcher<SendOutcome>::finished, this, [this] {
        outcome_ = sendWatcher_.result();
        emit finished();
    });
}

SendJob::~SendJob() {
    // A job is only dropped once finished; should the program end first, the processor is
    // stopped rather than left running behind it.
    stopNow();
    waitForFinished();
}

void SendJob::cancel() {
    stop_ = true;
    control_.cancel();
}

void SendJob::stopNow() {
    stop_ = true;
    control_.stopNow();
}

void SendJob::waitForFinished() {
    checkWatcher_.waitForFinished();
    sendWatcher_.waitForFinished();
}

void SendJob::start() {
    checkWatcher_.setFuture(QtConcurrent::run(&pool_, [this] { return runCheck(); }));
}

SendCheck SendJob::runCheck() {
    SendCheck check;
    for (std::string& path : sendTargets(setup_.request, setup_.decision))
        check.targets.push_back({std::move(path), std::nullopt});

    std::vector<GuardTarget> guarded;
    const ArchiveHelper archiveHelper{findArchiveHelper()};
    for (SendTarget& target : check.targets) {
        if (stop_)
            break;
        if (setup_.ownDescriptions) {
            const DescribeResult own =
                findOwnDescription(target.path, setup_.descriptionCodePage, archiveHelper, &stop_);
            if (own.description)
                target.description = setup_.pages.utf8ToAnsi(own.description->text);
        }
        // Read on the worker: a file of some hundred megabytes must not hold anything up.
        check.sums.push_back(fileCrc32(target.path, &stop_));
        guarded.push_back({target.path, check.sums.back().size, check.sums.back().crc});
    }
    if (setup_.guardAgainstDuplicates && !stop_) {
        const SendHistory history = SendHistory::read(setup_.journalPath, &stop_);
        check.earlier = findEarlierSends(history, setup_.request.echoName, guarded);
        // A checksum that could not be read matches nothing it should.
        std::erase_if(check.earlier,
                      [&](const EarlierSend& e) { return !check.sums[e.target].ok(); });
    }
    check.sums.resize(check.targets.size());
    return check;
}

void SendJob::proceed(const std::vector<std::size_t>& skip) {
    std::vector<SendTarget> targets;
    std::vector<FileCrc> sums;
    for (std::size_t i = 0; i < check_.targets.size(); ++i) {
        if (std::find(skip.begin(), skip.end(), i) != skip.end())
            continue;
        targets.push_back(check_.targets[i]);
        sums.push_back(check_.sums[i]);
    }
    sendWatcher_.setFuture(QtConcurrent::run(
        &pool_, [this, targets = std::move(targets), sums = std::move(sums)]() mutable {
            return runSend(std::move(targets), std::move(sums));
        }));
}

void SendJob::abandon() {
    sendWatcher_.setFuture(QtConcurrent::run(&pool_, [] {
        SendOutcome outcome;
        outcome.abandoned = true;
        return outcome;
    }));
}

SendOutcome SendJob::runSend(std::vector<SendTarget> targets, std::vector<FileCrc> sums) {
    SendOutcome outcome;
    Relay relay(*this);
    const HatchComposer composer(setup_.processorPath, setup_.configPath, setup_.pages);

    JournalWriter journal;
    outcome.journalError = journal.open(setup_.journalPath);
    auto write = [&](JournalEntry entry) {
        if (!journal.isOpen())
            return;
        if (const int error = journal.append(entry); error != 0 && outcome.journalError == 0)
            outcome.journalError = error;
    };
    auto entryFor = [&](std::size_t i) {
        JournalEntry entry;
        entry.echo = setup_.request.echoName;
        entry.path = targets[i].path;
        entry.size = sums[i].size;
        entry.crc = sums[i].crc;
        entry.description = targets[i].description.value_or(setup_.request.description);
        return entry;
    };

    try {
        outcome.result = performSend(setup_.request, targets, composer, relay, control_);
        for (std::size_t i = 0; i < outcome.result.files.size(); ++i) {
            JournalEntry entry = entryFor(i);
            describeOutcome(outcome.result.files[i], control_.stoppingNow(), entry);
            entry.deleted = outcome.result.files[i].deleted;
            write(std::move(entry));
        }
    } catch (const UnrepresentablePath& refused) {
        outcome.unrepresentablePath = refused.filePath();
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (targets[i].path == refused.filePath()) {
                JournalEntry entry = entryFor(i);
                entry.outcome = Outcome::Refused;
                entry.reason = "path not representable in the code page " + setup_.pages.oemName();
                write(std::move(entry));
            }
    }
    if (journal.isOpen())
        if (const int error = journal.sync(); error != 0 && outcome.journalError == 0)
            outcome.journalError = error;
    return outcome;
}

} // namespace dresk
