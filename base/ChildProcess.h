#pragma once

#include "base/FileDescriptor.h"

#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace dresk {

// How a child starts.
struct ChildSetup {
    std::string workingDirectory; // empty: ours
    // The descriptors the child gets: {ours, the number it has in the child}. Standard input
    // is /dev/null unless it is given here. No other descriptor reaches the child, whether or
    // not it is close-on-exec (with a C library that can close them, glibc 2.34 or later;
    // with an older one, only those without close-on-exec do).
    std::vector<std::pair<int, int>> descriptors;
    // The child leads a process group of its own, so that signal() reaches whatever it
    // starts, and a Ctrl+C meant for us in a terminal does not reach it.
    bool ownProcessGroup = false;
    // Signals that get their default action in the child, whatever we ignore. The child's
    // signal mask is always empty.
    std::vector<int> defaultSignals;
};

// One child process, started from an argument vector (no shell, no PATH search) with our
// environment, and waited for however its owner is left, so that no zombie stays behind.
// The owner's destructor waits for the child to end: kill it first where it must not run on.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] with argv as its arguments. 0, or the errno of what failed.
    int start(const std::vector<std::string>& argv, const ChildSetup& setup);

    // Started and not yet waited for. Until then its process id cannot go to another process.
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // True once the child has ended (options: 0 to block, or WNOHANG); status() and usage()
    // then tell how, and what it took.
    bool wait(int options);
    // Its wait status; -1 when it was not ours to collect (SIGCHLD ignored, say).
    int status() const { return status_; }
    const struct rusage& usage() const { return usage_; }

    // Sends signal number to the child's group when it leads one (the child alone when it left
    // it), else to the child. False when the child is no longer running.
    bool signal(int number);

    // A descriptor that becomes readable once the child has ended, so that a wait in poll
    // learns of it at once; none where the system has no such thing.
    FileDescriptor exitNotice() const;

private:
    pid_t pid_ = -1;
    bool ownGroup_ = false;
    int status_ = -1;
    struct rusage usage_ {};
};

} // namespace dresk
