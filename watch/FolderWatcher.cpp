/*
 * Sends files from watched folders once they have stopped changing. Events and folder scans feed
 * look(), which records a file's status and queues it in due_; runDue() takes entries whose time
 * has come, and whenDue() sends the file only if it still looks as recorded. A failed run is
 * queued again or the file is left at rest. A queued file's state.due has to match its entry in
 * due_, or the entry cannot be found again. requestStop() and requestReload() set flags and wake
 * the loop in run(), which acts on them.
 */
#include "watch/FolderWatcher.h"

#include "base/Paths.h"
#include "send/ReportText.h"
#include "send/Send.h"

#include <cerrno>
#include <cstring>

namespace dresk {

namespace {

std::string secondsText(std::chrono::seconds delay) {
    return std::to_string(delay.count()) + " s";
}

// What the journal's earlier send of a file held back says, for the log.
// A file held back as one that went before: where from, and what the sysop can do.
std::string earlierText(const EarlierFile& earlier, const std::string& echo) {
    std::string text = earlierReason(earlier, echo);
    if (earlier.unknown)
        return text + ": check, then send it with dresk-hatch --again or in the window";
    return earlier.path.empty() ? text : text + " from " + earlier.path;
}

} // namespace

FolderWatcher::FolderWatcher(WatchSetup setup, WatchLog& log, Reloader reloader, Clock& clock)
    : log_(log), reloader_(std::move(reloader)), clock_(clock), base_(std::move(setup.base)),
      control_(base_.graceBeforeTerm, base_.graceBeforeKill, clock) {
    index_ = std::make_unique<JournalIndex>(base_.journalPath);
    folders_ = foldersOf(std::move(setup.rules));
    clock_.addWaiter(clockWaiter_);
}

std::vector<FolderWatcher::Folder> FolderWatcher::foldersOf(std::vector<WatchRule> rules) {
    std::vector<Folder> folders;
    for (WatchRule& rule : rules) {
        // Built before the next line moves the rule away. The -1 there means that the folder is
        // not watched yet.
        FileMask mask(rule.mask);
        folders.push_back(Folder{std::move(rule), std::move(mask), -1, {}});
    }
    return folders;
}

// Expects the folder's watch to be in place. The scan finds files that were there before it, which
// no event will announce; a file met by both the scan and an event does no harm, as look() ignores
// an unchanged status.
void FolderWatcher::startWatching(std::size_t folder) {
    const WatchRule& rule = folders_[folder].rule;
    log_.event(WatchLog::Event::Watching, rule.name, rule.directory,
               "into " + rule.echo + ", files " + rule.mask);
    scan(folder);
}

FolderWatcher::~FolderWatcher() {
    // Undoes the constructor's addWaiter() while clockWaiter_ still exists.
    clock_.removeWaiter(clockWaiter_);
}

// The flag is set before the wake-up, so the loop finds it when it wakes; the other way round it
// could go back to waiting. stopNow() is for a send under way, during which the loop does not look
// at the flag.
void FolderWatcher::requestStop() noexcept {
    stop_.store(true);
    control_.stopNow();
    wake_.wake();
}

void FolderWatcher::requestReload() noexcept {
    reload_.store(true);
    wake_.wake();
}

// Goes on after a failure, so that the log names each folder that cannot be watched, not just the
// first.
bool FolderWatcher::watchFolders(DirectoryChanges& changes, std::vector<Folder>& folders) {
    bool all = true;
    for (Folder& folder : folders) {
        folder.watch = changes.watch(folder.rule.directory);
        if (folder.watch < 0) {
            log_.event(WatchLog::Event::Problem, folder.rule.name, folder.rule.directory,
                       std::string("the folder cannot be watched: ") + std::strerror(errno));
            all = false;
        }
    }
    return all;
}

// Returns 0 after a requested stop, otherwise an errno value. A single folder that cannot be
// watched ends the start with ENOENT, whereas reload() keeps the old rules in that case.
int FolderWatcher::run() {
    if (wake_.error() != 0)
        return wake_.error();
    changes_ = std::make_unique<DirectoryChanges>();
    if (const int error = changes_->error(); error != 0) {
        log_.event(WatchLog::Event::Problem, {}, {},
                   std::string("changes in folders cannot be watched: ") + std::strerror(error));
        return error;
    }
    if (!watchFolders(*changes_, folders_))
        return ENOENT;
    index_->refresh(control_.cancelFlag());
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        startWatching(i);
    }

    while (!stop_.load()) {
        // Reads and clears the request in one step before reloading, so a request that arrives
        // during reload() is still there for the next round.
        if (reload_.exchange(false))
            reload();
        if (const int error = changes_->wait(wake_, timeoutMs()); error != 0)
            return error;
        // What was asked before the wake-up is looked at from here on.
        wake_.clear();
        if (stop_.load())
            break;
        readEvents();
        runDue();
    }
    return 0;
}

int FolderWatcher::timeoutMs() const {
    // due_ is ordered by time first, so its first entry is the earliest. With nothing queued, the
    // latest possible time stands for no due time.
    return clock_.pollTimeoutMs(due_.empty() ? TimePoint::max() : std::get<0>(*due_.begin()));
}

// Collects the matching names and closes the folder before any file is looked at. A folder that
// cannot be opened is passed over without a log entry.
void FolderWatcher::scan(std::size_t folder) {
    std::vector<std::string> names;
    {
        DirectoryReader reader(folders_[folder].rule.directory);
        if (reader.error() != 0)
            return;
        while (const std::optional<DirectoryEntry> entry = reader.next())
            if (!entry->isDirectory && folders_[folder].mask.matches(entry->name))
                names.emplace_back(entry->name);
    }
    for (const std::string& name : names)
        look(folder, name);
}

void FolderWatcher::readEvents() {
    std::vector<DirectoryChange> changes;
    changes_->read(changes);
    for (const DirectoryChange& change : changes) {
        if (change.kind == DirectoryChange::Kind::Overflow) {
            // Changes were lost: the folders themselves say what they hold.
            for (std::size_t i = 0; i < folders_.size(); ++i)
                if (change.directory < 0 || folders_[i].watch == change.directory)
                    scan(i);
            continue;
        }
        // The size stands for "not found": an event whose watch belongs to no current folder is
        // passed over.
        std::size_t folder = folders_.size();
        for (std::size_t i = 0; i < folders_.size(); ++i)
            if (folders_[i].watch == change.directory)
                folder = i;
        if (folder == folders_.size())
            continue;
        if (change.kind == DirectoryChange::Kind::Lost) {
            // Later events no longer match this folder. Its queued files stay in due_ until their
            // time, when whenDue() finds them gone and drops them.
            folders_[folder].watch = -1;
            log_.event(WatchLog::Event::Problem, folders_[folder].rule.name,
                       folders_[folder].rule.directory,
                       "the folder was deleted or moved away; it is watched again once the "
                       "rules are read again (SIGHUP)");
            continue;
        }
        if (!folders_[folder].mask.matches(change.name))
            continue;
        if (change.kind == DirectoryChange::Kind::Gone)
            forget(folder, change.name);
        else
            look(folder, change.name);
    }
}

// Takes in one file, whether from a scan or an event. An unchanged status leaves its state and due
// time alone; a new or changed one starts the settle time.
void FolderWatcher::look(std::size_t folder, const std::string& name) {
    Folder& f = folders_[folder];
    const std::optional<FileStatus> status = fileStatus(joinPath(f.rule.directory, name));
    if (!status) {
        // Only a name that is gone is forgotten: another error (a lack of memory, say) may
        // pass, and the file is looked at again at its next event or at its due time.
        if (errno == ENOENT)
            forget(folder, name);
        return;
    }
    if (status->kind != FileKind::Regular) {
        // Replaced by a folder, a pipe or a device: nothing of it can be sent.
        forget(folder, name);
        return;
    }
    // For a name already known this returns the existing state untouched, which is then compared
    // with the new status.
    const auto [it, added] = f.files.try_emplace(name);
    FileState& state = it->second;
    if (!added && state.seenAs(*status))
        return; // nothing new: settling goes on, and what rests stays at rest
    // New, or changed.
    unschedule(folder, name, state);
    // Overwrites state.due, so the old entry has to be out of the queue by now; otherwise it would
    // stay there and the file would fall due twice.
    settleAgain(folder, name, state, *status);
}

// Starts the settle time over from now; the caller makes sure that the file has no entry in due_.
// With a settle time of 10 s, a file first seen at 100 s and seen changed at 106 s falls due at
// 116 s, not at 110 s.
void FolderWatcher::settleAgain(std::size_t folder, const std::string& name, FileState& state,
                                const FileStatus& status) {
    // What it failed before no longer counts: the file is another one now.
    state.identity = status.identity;
    state.size = status.size;
    state.modifiedSeconds = status.modifiedSeconds;
    state.modifiedNanoseconds = status.modifiedNanoseconds;
    state.failures = 0;
    state.phase = FileState::Phase::Settling;
    schedule(folder, name, state, clock_.now() + folders_[folder].rule.settle);
}

// The queue entry goes first, because its key is built from the state being erased. A file that
// comes back under the same name starts as new, with no failures counted.
void FolderWatcher::forget(std::size_t folder, const std::string& name) {
    Folder& f = folders_[folder];
    const auto it = f.files.find(name);
    if (it == f.files.end())
        return;
    unschedule(folder, name, it->second);
    f.files.erase(it);
}

// The time is kept in the state as well, since unschedule() rebuilds the exact key from it.
void FolderWatcher::schedule(std::size_t folder, const std::string& name, FileState& state,
                             TimePoint due) {
    state.due = due;
    due_.emplace(due, folder, name);
}

// Has to be called before the state's due time or phase is changed. A file at rest has no entry to
// remove.
void FolderWatcher::unschedule(std::size_t folder, const std::string& name,
                               const FileState& state) {
    if (state.phase != FileState::Phase::Resting)
        due_.erase(Due{state.due, folder, name});
}

void FolderWatcher::runDue() {
    // Both flags are checked between files, so a stop or a reload does not wait for the rest of
    // the queue. The first entry is fetched anew each round, as readEvents() may have changed the
    // queue.
    while (!due_.empty() && !stop_.load() && !reload_.load()) {
        const auto first = due_.begin();
        if (std::get<0>(*first) > clock_.now())
            return;
        // Copied, because the erase destroys the entry along with the name that whenDue() still
        // needs. The erase comes first because whenDue() may queue the same file again.
        const Due due = *first;
        due_.erase(first);
        whenDue(std::get<1>(due), std::get<2>(due));
        // New arrivals are taken in between, so that a long queue never hides them.
        readEvents();
    }
}

void FolderWatcher::whenDue(std::size_t folder, const std::string& name) {
    Folder& f = folders_[folder];
    const auto it = f.files.find(name);
    if (it == f.files.end())
        return;
    FileState& state = it->second;
    const std::optional<FileStatus> status = fileStatus(joinPath(f.rule.directory, name));
    if (!status || status->kind != FileKind::Regular) {
        f.files.erase(it); // gone while it settled: forgotten quietly
        return;
    }
    // Compares with the disk once more, which catches a change whose event has not been read yet.
    if (!state.seenAs(*status)) {
        // Still being written, or replaced: it waits out its settle time again.
        settleAgain(folder, name, state, *status);
        return;
    }
    // A retry comes through here too, but only the end of settling is logged.
    if (state.phase == FileState::Phase::Settling)
        log_.event(WatchLog::Event::Settled, f.rule.name, joinPath(f.rule.directory, name), {});
    send(folder, name, state);
}

void FolderWatcher::send(std::size_t folder, const std::string& name, FileState& state) {
    Folder& f = folders_[folder];
    const std::string path = joinPath(f.rule.directory, name);
    // Each send works on its own copy of the shared plan, filled in from the folder's rule.
    SendPlan plan = base_;
    plan.files = {path};
    plan.echo = f.rule.echo;
    plan.typedDescription = f.rule.description;
    plan.ownDescriptions = f.rule.ownDescriptions;
    plan.deleteAfterSend = f.rule.deleteAfterSend;
    plan.guard = true;
    plan.journalIndex = index_.get();
    plan.requireJournal = true;
    // Nobody is there to be asked, so the answer is fixed in advance: files that went before are
    // left out. Such a file comes back as Skipped with its earlier send, and is logged below as
    // held back.
    FixedAnswer leaveOut(GuardAnswer::SendOthers);
    SendObserver quiet;
    const SendReport report = performSend(plan, leaveOut, quiet, control_);
    if (report.files.empty())
        return;
    const FileReport& file = report.files.front();
    // The queue entry is already gone, so the file rests from here on. The returns below leave it
    // so until it changes; only failed() may queue it again.
    state.phase = FileState::Phase::Resting;

    // Handled before the check for a stop, so a file that went out just before the stop is still
    // logged. If it could not be deleted it stays at rest, and is not sent again while unchanged.
    if (file.outcome == FileOutcome::Sent) {
        std::string detail = "into " + f.rule.echo;
        if (file.deleted)
            detail += ", deleted";
        else if (file.deleteError != 0)
            detail +=
                ", but it could not be deleted: " + std::string(std::strerror(file.deleteError));
        log_.event(WatchLog::Event::Sent, f.rule.name, path, detail);
        // This destroys state, which must not be used afterwards.
        if (file.deleted)
            f.files.erase(name);
        return;
    }
    if (file.outcome == FileOutcome::Skipped && file.earlier) {
        log_.event(WatchLog::Event::HeldBack, f.rule.name, path,
                   earlierText(*file.earlier, f.rule.echo));
        return;
    }
    if (file.outcome == FileOutcome::Stopped || file.outcome == FileOutcome::Cancelled ||
        control_.cancelled())
        return; // the watcher is stopping; the file is looked at again at the next start
    // A refusal does not go through failed(): it is not counted and there is no retry.
    if (report.ending == SendEnding::Refused) {
        if (report.refusal && report.refusal->kind == SendRefusal::Kind::NotARegularFile &&
            report.refusal->error == ENOENT) {
            f.files.erase(name); // gone just before its run
            return;
        }
        log_.event(WatchLog::Event::HeldBack, f.rule.name, path,
                   report.refusal ? refusalReason(*report.refusal) : std::string("refused"));
        return;
    }
    const std::string reason = fileReason(file, report, false);
    failed(folder, name, state, reason.empty() ? std::string("it did not run") : reason);
}

// Picks the delay by the number of failures so far. With retries of 60 s and 300 s, the first
// failure waits 60 s, the second 300 s, and the third leaves the file at rest as failed 3 times.
// With no retries the first failure does so. The count starts again at 0 when the file changes.
void FolderWatcher::failed(std::size_t folder, const std::string& name, FileState& state,
                           const std::string& reason) {
    Folder& f = folders_[folder];
    const std::string path = joinPath(f.rule.directory, name);
    ++state.failures;
    if (state.failures <= f.rule.retries.size()) {
        const std::chrono::seconds delay = f.rule.retries[state.failures - 1];
        log_.event(WatchLog::Event::Failed, f.rule.name, path,
                   reason + "; it runs again in " + secondsText(delay));
        state.phase = FileState::Phase::Retrying;
        schedule(folder, name, state, clock_.now() + delay);
        return;
    }
    log_.event(WatchLog::Event::Failed, f.rule.name, path, reason);
    log_.event(WatchLog::Event::HeldBack, f.rule.name, path,
               "its run failed " + std::to_string(state.failures) +
                   " times; it is left in place until it changes");
}

// Prepares the new folders and watches completely before replacing anything, so each early return
// leaves the watcher running on its old rules.
void FolderWatcher::reload() {
    if (!reloader_)
        return;
    std::optional<WatchSetup> setup = reloader_();
    if (!setup) {
        log_.event(WatchLog::Event::Problem, {}, {},
                   "the rules were not read again; the watcher keeps the rules it had");
        return;
    }
    std::vector<Folder> folders = foldersOf(std::move(setup->rules));
    // New watches first: the old ones go only once the new rules can all be followed.
    auto changes = std::make_unique<DirectoryChanges>();
    if (const int error = changes->error(); error != 0) {
        log_.event(WatchLog::Event::Problem, {}, {},
                   std::string("changes in folders cannot be watched: ") + std::strerror(error) +
                       "; the watcher keeps the rules it had");
        return;
    }
    if (!watchFolders(*changes, folders)) {
        log_.event(WatchLog::Event::Problem, {}, {}, "the watcher keeps the rules it had");
        return;
    }
    // The watch numbers in the new folders belong to this object, so folders_ has to be replaced
    // along with it before events are read again. Events unread in the old one are lost, but the
    // scans below look at the files themselves.
    changes_ = std::move(changes);
    // What is known of a file carries over where its folder goes on into the same echo.
    for (Folder& folder : folders)
        for (Folder& old : folders_)
            if (old.rule.directory == folder.rule.directory && old.rule.echo == folder.rule.echo)
                folder.files = std::move(old.files);
    base_ = std::move(setup->base);
    folders_ = std::move(folders);
    // Entries hold a folder's position, which the new rules may shift: a folder that was at 2 may
    // now be at 0. The queue is therefore rebuilt from the states.
    due_.clear();
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        // Waiting files keep their due time, so a reload does not delay them. They are queued
        // before the scan, which may have to unschedule them under the new position.
        for (auto& [name, state] : folders_[i].files)
            if (state.phase != FileState::Phase::Resting)
                schedule(i, name, state, state.due);
        startWatching(i);
    }
    log_.event(WatchLog::Event::Reloaded, {}, {}, std::to_string(folders_.size()) + " folders");
}

} // namespace dresk
