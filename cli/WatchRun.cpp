/*
 * Watches folders for one profile until a signal or an error ends it. runWatch reads the rules,
 * takes the profile's lock, opens the logs and lets FolderWatcher run, which is given
 * readWatchSetup to read the profile anew. Signals reach the watcher through an atomic pointer
 * that is set only around the run.
 */
#include "cli/WatchRun.h"

#include "base/Console.h"
#include "base/FileSystem.h"

#include "catalogue/EchoLookup.h"
#include "cli/HatchRun.h"
#include "cli/HatchSetup.h"
#include "cli/Interruption.h"
#include "cli/TextFormats.h"
#include "watch/FolderWatcher.h"
#include "watch/WatchEventLog.h"
#include "watch/WatchRules.h"
#include "watch/WatcherPresence.h"

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>

namespace dresk {

namespace {

std::atomic<FolderWatcher*> watcher_{nullptr};
// The handler reads this pointer, and a signal handler may use only atomics that take no lock.
static_assert(std::atomic<FolderWatcher*>::is_always_lock_free);

void onSignal(int number) {
    if (FolderWatcher* watcher = watcher_.load()) {
        if (number == kReloadRequest)
            watcher->requestReload();
        else
            watcher->requestStop();
    }
}

// One line per event on standard error, which a service manager's journal keeps.
class StderrLog : public WatchLog {
public:
    void event(Event event, const std::string& rule, const std::string& path,
               const std::string& detail) override {
        std::string line = "dresk-hatch: ";
        line += watchEventWord(event);
        if (!rule.empty())
            line += " [watch." + lineField(rule) + "]";
        if (!path.empty())
            line += " " + lineField(path);
        // The detail follows a colon after a rule or path, and a space when it comes straight
        // after the event word.
        if (!detail.empty())
            line += (path.empty() && rule.empty() ? " " : ": ") + lineField(detail);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
};

// The profile and its rules, read now; nothing, with every reason said, when they cannot all
// be followed.
std::optional<WatchSetup> readWatchSetup(const HatchOptions& options) {
    const std::optional<Setup> setup = readSetup(options, true);
    if (!setup)
        return std::nullopt;
    const std::string ini = setup->profile.settingsPath();
    const EchoLookup echoes(setup->echoes, setup->pages());
    WatchRulesRead rules = setup->profile.watchRules(echoes);
    // Every problem is said before giving up, so that all can be mended in one go.
    for (const std::string& problem : rules.problems)
        say(ini + ": " + problem);
    if (!rules.problems.empty())
        return std::nullopt;
    return WatchSetup{std::move(rules.rules), basePlan(*setup), setup->profile.directory()};
}

} // namespace

int runWatch(const HatchOptions& options) {
    std::optional<WatchSetup> setup = readWatchSetup(options);
    if (!setup) {
        say("nothing is watched");
        return exitstatus::kUsage;
    }
    // One watcher a profile: two would send each file twice.
    const std::string profile = setup->profileDirectory;
    // Uses the copy of the directory, as setup is moved from below. The lock is a local made
    // before the watcher, so it is destroyed after the watcher is gone.
    const WatcherLock lock(profile);
    if (!lock.held()) {
        say(lock.error() != 0
                ? "cannot mark the profile as watched: " + watcherLockPath(profile) + ": " +
                      errorText(lock.error())
                : "another watcher runs on this profile" +
                      (lock.other().pid > 0 ? " (process " + std::to_string(lock.other().pid) + ")"
                                            : std::string()));
        return exitstatus::kUsage;
    }
    StderrLog stderrLog;
    FileWatchLog log(profile, &stderrLog);
    log.event(WatchLog::Event::Started, {}, {}, "process " + std::to_string(currentProcessId()));
    FolderWatcher watcher(std::move(*setup), log, [&options] { return readWatchSetup(options); });
    // Set before the handlers go in; a stop signal that found null here would be lost.
    watcher_.store(&watcher);
    handleStopSignals(onSignal);
    const int error = watcher.run();
    // The handlers stay installed, so the pointer is cleared before the watcher is destroyed and a
    // late signal does nothing.
    watcher_.store(nullptr);
    log.event(WatchLog::Event::Stopped, {}, {}, {});
    if (error != 0) {
        say("nothing is watched: " + errorText(error));
        return exitstatus::kFailed;
    }
    return exitstatus::kSent;
}

} // namespace dresk
