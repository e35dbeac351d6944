#pragma once

#include "base/FileDescriptor.h"

#include <string>

namespace dresk {

// The mark a watcher leaves in its profile while it runs: the file dresk-watch.lock, locked
// for as long as the watcher runs and holding its process id. The lock goes with the process,
// however it ends, so a watcher that was killed is never taken for one that runs.
std::string watcherLockPath(const std::string& profileDirectory);

// What the mark says of a profile.
struct WatcherPresence {
    bool running = false;
    long pid = 0;  // of the watcher that runs, when it wrote it
    int error = 0; // errno of a lock file that could not be looked at; running is then unknown
};

// Looks at the mark without taking it.
WatcherPresence watcherPresence(const std::string& profileDirectory);

// A watcher's hold on the mark of its profile, for as long as the object lives.
class WatcherLock {
public:
    // Takes the mark of profileDirectory for this process. Not held() when another watcher
    // holds it (presence() names it) or the file cannot be made (error()).
    explicit WatcherLock(const std::string& profileDirectory);

    bool held() const { return held_; }
    int error() const { return error_; }
    const WatcherPresence& other() const { return other_; }

private:
    FileDescriptor fd_;
    bool held_ = false;
    int error_ = 0;
    WatcherPresence other_;
};

} // namespace dresk
