#include "watch/FolderWatcher.h"

#include "base/Paths.h"
#include "send/ReportText.h"
#include "send/Send.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dresk {

namespace {

// What tells of a file that may have arrived, or gone. Close-after-write and moved-in are the
// usual ends of an upload; a file created by a link has no other event; a deletion or a move
// away makes the watcher forget the file.
constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                  IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                  IN_EXCL_UNLINK;

bool sameFile(const struct stat& st, dev_t device, ino_t inode, off_t size, const timespec& mtime) {
    return st.st_dev == device && st.st_ino == inode && st.st_size == size &&
           st.st_mtim.tv_sec == mtime.tv_sec && st.st_mtim.tv_nsec == mtime.tv_nsec;
}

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
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead_.reset(fds[0]);
        wakeWrite_.reset(fds[1]);
    }
    index_ = std::make_unique<JournalIndex>(base_.journalPath);
    folders_ = foldersOf(std::move(setup.rules));
    clock_.addWaiter(clockWaiter_);
}

std::vector<FolderWatcher::Folder> FolderWatcher::foldersOf(std::vector<WatchRule> rules) {
    std::vector<Folder> folders;
    for (WatchRule& rule : rules) {
        FileMask mask(rule.mask);
        folders.push_back(Folder{std::move(rule), std::move(mask), -1, {}, {}});
    }
    return folders;
}

void FolderWatcher::startWatching(std::size_t folder) {
    const WatchRule& rule = folders_[folder].rule;
    log_.event(WatchLog::Event::Watching, rule.name, rule.directory,
               "into " + rule.echo + ", files " + rule.mask);
    scan(folder);
}

FolderWatcher::~FolderWatcher() {
    clock_.removeWaiter(clockWaiter_);
}

void FolderWatcher::requestStop() noexcept {
    stop_.store(true);
    control_.stopNow();
    wake('s');
}

void FolderWatcher::requestReload() noexcept {
    reload_.store(true);
    wake('r');
}

void FolderWatcher::wake(char why) noexcept {
    // A full pipe already wakes the watcher: a byte that does not fit is not missed.
    if (wakeWrite_.valid()) [[maybe_unused]]
        const ssize_t written = ::write(wakeWrite_.get(), &why, 1);
}

bool FolderWatcher::watchFolders(std::vector<Folder>& folders) {
    bool all = true;
    for (Folder& folder : folders) {
        const char* dir = folder.rule.directory.c_str();
        folder.fd.reset(::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        folder.watch = folder.fd.valid() ? ::inotify_add_watch(inotify_.get(), dir, kEvents) : -1;
        if (folder.watch < 0) {
            log_.event(WatchLog::Event::Problem, folder.rule.name, folder.rule.directory,
                       std::string("the folder cannot be watched: ") + std::strerror(errno));
            all = false;
        }
    }
    return all;
}

int FolderWatcher::run() {
    if (!wakeRead_.valid())
        return EMFILE;
    inotify_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!inotify_.valid()) {
        const int error = errno;
        log_.event(WatchLog::Event::Problem, {}, {},
                   std::string("inotify cannot be used: ") + std::strerror(error));
        return error;
    }
    if (!watchFolders(folders_))
        return ENOENT;
    index_->refresh(control_.cancelFlag());
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        startWatching(i);
    }

    while (!stop_.load()) {
        if (reload_.exchange(false))
            reload();
        std::array<pollfd, 2> fds{};
        fds[0] = {inotify_.get(), POLLIN, 0};
        fds[1] = {wakeRead_.get(), POLLIN, 0};
        const int ready = ::poll(fds.data(), fds.size(), timeoutMs());
        if (ready < 0 && errno != EINTR)
            return errno;
        if (fds[1].revents != 0)
            drainWakeups();
        if (stop_.load())
            break;
        if (fds[0].revents != 0)
            readEvents();
        runDue();
    }
    return 0;
}

void FolderWatcher::drainWakeups() {
    char bytes[64];
    while (::read(wakeRead_.get(), bytes, sizeof bytes) > 0) {
    }
}

int FolderWatcher::timeoutMs() const {
    return clock_.pollTimeoutMs(due_.empty() ? TimePoint::max() : std::get<0>(*due_.begin()));
}

void FolderWatcher::scan(std::size_t folder) {
    const int fd = ::openat(folders_[folder].fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || entry->d_type == DT_DIR)
            continue;
        if (folders_[folder].mask.matches(name))
            names.emplace_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names)
        look(folder, name);
}

void FolderWatcher::readEvents() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(inotify_.get(), buffer, sizeof buffer);
        if (length <= 0)
            return;
        for (const char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                // Events were lost: the folders themselves say what they hold.
                for (std::size_t i = 0; i < folders_.size(); ++i)
                    scan(i);
                continue;
            }
            std::size_t folder = folders_.size();
            for (std::size_t i = 0; i < folders_.size(); ++i)
                if (folders_[i].watch == event->wd)
                    folder = i;
            if (folder == folders_.size())
                continue;
            if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
                if ((event->mask & IN_IGNORED) != 0)
                    folders_[folder].watch = -1;
                log_.event(WatchLog::Event::Problem, folders_[folder].rule.name,
                           folders_[folder].rule.directory,
                           "the folder was deleted or moved away; it is watched again once the "
                           "rules are read again (SIGHUP)");
                continue;
            }
            if (event->len == 0 || (event->mask & IN_ISDIR) != 0)
                continue;
            const std::string name(event->name);
            if (!folders_[folder].mask.matches(name))
                continue;
            if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0)
                forget(folder, name);
            else
                look(folder, name);
        }
    }
}

void FolderWatcher::look(std::size_t folder, const std::string& name) {
    Folder& f = folders_[folder];
    struct stat st {};
    if (::fstatat(f.fd.get(), name.c_str(), &st, 0) != 0) {
        // Only a name that is gone is forgotten: another error (a lack of memory, say) may
        // pass, and the file is looked at again at its next event or at its due time.
        if (errno == ENOENT)
            forget(folder, name);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        // Replaced by a folder, a pipe or a device: nothing of it can be sent.
        forget(folder, name);
        return;
    }
    const auto [it, added] = f.files.try_emplace(name);
    FileState& state = it->second;
    if (!added && sameFile(st, state.device, state.inode, state.size, state.mtime))
        return; // nothing new: settling goes on, and what rests stays at rest
    // New, or changed.
    unschedule(folder, name, state);
    settleAgain(folder, name, state, st);
}

void FolderWatcher::settleAgain(std::size_t folder, const std::string& name, FileState& state,
                                const struct stat& st) {
    // What it failed before no longer counts: the file is another one now.
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.size = st.st_size;
    state.mtime = st.st_mtim;
    state.failures = 0;
    state.phase = FileState::Phase::Settling;
    schedule(folder, name, state, clock_.now() + folders_[folder].rule.settle);
}

void FolderWatcher::forget(std::size_t folder, const std::string& name) {
    Folder& f = folders_[folder];
    const auto it = f.files.find(name);
    if (it == f.files.end())
        return;
    unschedule(folder, name, it->second);
    f.files.erase(it);
}

void FolderWatcher::schedule(std::size_t folder, const std::string& name, FileState& state,
                             TimePoint due) {
    state.due = due;
    due_.emplace(due, folder, name);
}

void FolderWatcher::unschedule(std::size_t folder, const std::string& name,
                               const FileState& state) {
    if (state.phase != FileState::Phase::Resting)
        due_.erase(Due{state.due, folder, name});
}

void FolderWatcher::runDue() {
    while (!due_.empty() && !stop_.load() && !reload_.load()) {
        const auto first = due_.begin();
        if (std::get<0>(*first) > clock_.now())
            return;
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
    struct stat st {};
    if (::fstatat(f.fd.get(), name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) {
        f.files.erase(it); // gone while it settled: forgotten quietly
        return;
    }
    if (!sameFile(st, state.device, state.inode, state.size, state.mtime)) {
        // Still being written, or replaced: it waits out its settle time again.
        settleAgain(folder, name, state, st);
        return;
    }
    if (state.phase == FileState::Phase::Settling)
        log_.event(WatchLog::Event::Settled, f.rule.name, joinPath(f.rule.directory, name), {});
    send(folder, name, state);
}

void FolderWatcher::send(std::size_t folder, const std::string& name, FileState& state) {
    Folder& f = folders_[folder];
    const std::string path = joinPath(f.rule.directory, name);
    SendPlan plan = base_;
    plan.files = {path};
    plan.echo = f.rule.echo;
    plan.typedDescription = f.rule.description;
    plan.ownDescriptions = f.rule.ownDescriptions;
    plan.deleteAfterSend = f.rule.deleteAfterSend;
    plan.guard = true;
    plan.journalIndex = index_.get();
    plan.requireJournal = true;
    FixedAnswer leaveOut(GuardAnswer::SendOthers);
    SendObserver quiet;
    const SendReport report = performSend(plan, leaveOut, quiet, control_);
    if (report.files.empty())
        return;
    const FileReport& file = report.files.front();
    state.phase = FileState::Phase::Resting;

    if (file.outcome == FileOutcome::Sent) {
        std::string detail = "into " + f.rule.echo;
        if (file.deleted)
            detail += ", deleted";
        else if (file.deleteError != 0)
            detail +=
                ", but it could not be deleted: " + std::string(std::strerror(file.deleteError));
        log_.event(WatchLog::Event::Sent, f.rule.name, path, detail);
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
    FileDescriptor inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!inotify.valid()) {
        log_.event(WatchLog::Event::Problem, {}, {},
                   std::string("inotify cannot be used: ") + std::strerror(errno) +
                       "; the watcher keeps the rules it had");
        return;
    }
    std::swap(inotify, inotify_);
    if (!watchFolders(folders)) {
        std::swap(inotify, inotify_);
        log_.event(WatchLog::Event::Problem, {}, {}, "the watcher keeps the rules it had");
        return;
    }
    // What is known of a file carries over where its folder goes on into the same echo.
    for (Folder& folder : folders)
        for (Folder& old : folders_)
            if (old.rule.directory == folder.rule.directory && old.rule.echo == folder.rule.echo)
                folder.files = std::move(old.files);
    base_ = std::move(setup->base);
    folders_ = std::move(folders);
    due_.clear();
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        for (auto& [name, state] : folders_[i].files)
            if (state.phase != FileState::Phase::Resting)
                schedule(i, name, state, state.due);
        startWatching(i);
    }
    log_.event(WatchLog::Event::Reloaded, {}, {}, std::to_string(folders_.size()) + " folders");
}

} // namespace dresk
