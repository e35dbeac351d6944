#pragma once

#include "base/WakeUp.h"

#include <memory>
#include <string>
#include <vector>

namespace dresk {

// What happened to a name in a watched directory.
struct DirectoryChange {
    enum class Kind {
        // A file of this name arrived (created, moved in) or was written to. What the
        // systems tell differs: Linux tells of a file closed after writing, Windows of each
        // write as it comes. Either way the file may still be written to afterwards, and
        // only a look at it later tells that it has stayed unchanged.
        Arrived,
        Gone,     // the file of this name was deleted or moved away
        Lost,     // the directory itself was deleted or moved away: nothing more comes of it
        Overflow, // changes were lost: the directory (every one, directory -1) must be read
    };
    Kind kind = Kind::Arrived;
    int directory = -1; // as watch() numbered it
    std::string name;   // empty for Lost and Overflow
};

// Tells of files arriving in and leaving a few directories (not in their subdirectories),
// and sleeps until one does, a WakeUp is woken or a timeout passes. Nothing is polled.
class DirectoryChanges {
public:
    // Check error() (an errno, 0 when changes can be watched) before watching.
    DirectoryChanges();
    ~DirectoryChanges();
    DirectoryChanges(const DirectoryChanges&) = delete;
    DirectoryChanges& operator=(const DirectoryChanges&) = delete;

    int error() const { return error_; }

    // Starts watching the directory path: its number, counted from 0 in the order of the
    // calls, or -1 with errno set (ENOTDIR when it is no directory).
    int watch(const std::string& path);

    // Sleeps until a change can be read, wake is woken, or timeoutMs milliseconds have passed
    // (-1: no end). It may also end early for nothing; a wait interrupted by a signal just
    // ends. 0, or the errno of a wait that cannot be made.
    int wait(const WakeUp& wake, int timeoutMs);

    // The changes told since the last read, oldest first, appended to out; never waits.
    void read(std::vector<DirectoryChange>& out);

private:
    struct State;
    std::unique_ptr<State> state_;
    int error_ = 0;
};

} // namespace dresk
