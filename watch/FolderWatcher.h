#pragma once

#include "base/Clock.h"
#include "base/DirectoryChanges.h"
#include "base/FileSystem.h"
#include "base/WakeUp.h"
#include "browse/FileMask.h"
#include "hatch/SendControl.h"
#include "journal/JournalIndex.h"
#include "send/SendPlan.h"
#include "watch/WatchRules.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace dresk {

// What a watcher tells as it goes: one call per event, on the watcher's thread.
class WatchLog {
public:
    enum class Event {
        Started,  // the watcher runs on its profile (detail: its process)
        Watching, // a folder is watched (detail: the echo and the mask)
        Settled,  // a file stayed unchanged for its settle time and is sent now
        Sent,     // its run exited with status 0 (detail: deleted or not)
        Failed,   // its run failed (detail: the reason and when it runs again, if it does)
        HeldBack, // it is not sent until it changes, or until the sysop sends it (detail: why)
        Reloaded, // the rules were read again
        Stopped,  // the watcher has stopped
        Problem,  // anything else worth the sysop's eye (detail: what)
    };
    virtual ~WatchLog() = default;
    // rule is the name of the rule concerned, path the file's (or the folder's) bytes; both
    // may be empty.
    virtual void event(Event event, const std::string& rule, const std::string& path,
                       const std::string& detail) = 0;
};

// The rules to follow, and what every send of them shares: the processor, the configuration,
// the code pages, the journal and where the processor runs (files, echo and the rule's
// options of `base` are the watcher's to set).
struct WatchSetup {
    std::vector<WatchRule> rules;
    SendPlan base;
    // The profile the rules are of, which also holds the watcher's mark and its events.
    std::string profileDirectory;
};

// Hatches the files that arrive in watched folders, each once, unattended.
//
// A file that matches its rule's mask is sent once it has stayed unchanged (size,
// modification time, identity) for the rule's settle time, measured from the last change
// seen: the system tells of files arriving, being written and leaving (DirectoryChanges), and
// at the end of the settle time the file is looked at again, so that one still being written
// without a word from the system waits on. Files already in a folder at the start are considered
// the same way. Each file goes through the core's send on its own, with the guard on and answered
// by leaving out what went before: a file the journal holds as sent into the echo, or as a run
// whose outcome is unknown (its started line unanswered), is held back and named once. A run is
// started only once its started line is on the disk. A failed run is tried again after each of the
// rule's retry delays; when they are spent, the file is held back until it changes. A file
// held back, or sent and kept, is looked at again only once it changes.
//
// Nothing polls: between events the watcher sleeps until the next file is due, and for ever
// when none is. Settle times, retry delays and the graces of a stop are measured on
// the watcher's clock, the real one unless another is given.
class FolderWatcher {
public:
    // Reads the rules again, for requestReload(); nothing when they cannot be followed (the
    // reloader says why), and the watcher then keeps the rules it has.
    using Reloader = std::function<std::optional<WatchSetup>()>;

    // log and clock outlive the watcher.
    FolderWatcher(WatchSetup setup, WatchLog& log, Reloader reloader = {},
                  Clock& clock = steadyClock());
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Watches until requestStop(). 0, or the errno of the system's watch of changes or of a
    // folder that could not be watched at the start (the log has said which).
    int run();

    // Both are safe to call from a signal handler and from another thread. requestStop()
    // stops the run under way as a program that quits stops it (SIGTERM at once, SIGKILL
    // later; nothing unsent is deleted) and ends run(). requestReload() has the rules read
    // again between two sends.
    void requestStop() noexcept;
    void requestReload() noexcept;

private:
    using TimePoint = Clock::TimePoint;

    // Wakes the sleeping watcher when its clock is moved, so that it looks at the time again.
    class ClockWaiter final : public Clock::Waiter {
    public:
        explicit ClockWaiter(FolderWatcher& watcher) : watcher_(watcher) {}
        void timeMoved() noexcept override { watcher_.wake_.wake(); }

    private:
        FolderWatcher& watcher_;
    };

    // What the watcher knows of one file of a folder.
    struct FileState {
        enum class Phase { Settling, Retrying, Resting } phase = Phase::Settling;
        // The file as it was last seen: a change to any of these starts its settle time anew.
        FileIdentity identity;
        std::uint64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        bool seenAs(const FileStatus& status) const {
            return status.identity == identity && status.size == size &&
                   status.modifiedSeconds == modifiedSeconds &&
                   status.modifiedNanoseconds == modifiedNanoseconds;
        }
        TimePoint due{}; // while settling or waiting to retry
        std::size_t failures = 0;
    };
    struct Folder {
        WatchRule rule;
        FileMask mask;
        int watch = -1; // its number in changes_
        std::map<std::string, FileState> files;
    };
    using Due = std::tuple<TimePoint, std::size_t, std::string>;

    static std::vector<Folder> foldersOf(std::vector<WatchRule> rules);
    // Watches each of folders with changes; false (and a word in the log) when one cannot be.
    bool watchFolders(DirectoryChanges& changes, std::vector<Folder>& folders);
    // Says that the folder is watched, and considers what it holds.
    void startWatching(std::size_t folder);
    void apply(WatchSetup setup);
    void scan(std::size_t folder);
    void readEvents();
    // A file the folder may hold now, by name: as an event or a scan saw it.
    void look(std::size_t folder, const std::string& name);
    void forget(std::size_t folder, const std::string& name);
    // The file as status shows it starts its settle time from now. The state is not
    // scheduled.
    void settleAgain(std::size_t folder, const std::string& name, FileState& state,
                     const FileStatus& status);
    void schedule(std::size_t folder, const std::string& name, FileState& state, TimePoint due);
    void unschedule(std::size_t folder, const std::string& name, const FileState& state);
    void runDue();
    void whenDue(std::size_t folder, const std::string& name);
    void send(std::size_t folder, const std::string& name, FileState& state);
    void failed(std::size_t folder, const std::string& name, FileState& state,
                const std::string& reason);
    int timeoutMs() const;
    void reload();

    WatchLog& log_;
    Reloader reloader_;
    Clock& clock_;
    SendPlan base_;
    std::vector<Folder> folders_;
    std::set<Due> due_;
    std::unique_ptr<JournalIndex> index_;
    std::unique_ptr<DirectoryChanges> changes_;
    // Ends the sleep: safe in a signal handler and on any thread.
    WakeUp wake_;
    ClockWaiter clockWaiter_{*this};
    SendControl control_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> reload_{false};
};

} // namespace dresk
