#pragma once

#include "base/FileDescriptor.h"

#include <memory>
#include <string>
#include <vector>

namespace dresk {

// How a child starts.
struct ChildSetup {
    std::string workingDirectory; // empty: ours
    // Our descriptors the child gets as its standard input, output and error; -1 gives it the
    // null device. No other descriptor or handle of ours reaches the child.
    int input = -1;
    int output = -1;
    int errors = -1;
    // The child and whatever it starts are stopped together (a process group of their own on
    // POSIX systems, which a Ctrl+C meant for us in a terminal does not reach; a job object on
    // Windows).
    bool ownGroup = false;
    // Windows: the command line the child reads (GetCommandLineA gives these bytes back
    // exactly), taken as it is. Empty: one made from argv by the rules programs parse it by.
    // Elsewhere unused: the child gets argv.
    std::string commandLine;
};

// How a child ended, once it was waited for.
struct ChildEnd {
    bool known = false;  // false when it was not ours to collect (SIGCHLD ignored, say)
    bool exited = false; // ended by exit; otherwise by a signal
    int exitStatus = -1;
    int signal = 0;
};

// What waitFor saw.
enum class ChildWait {
    Readable, // the descriptor has something to read, or its end
    Ended,    // the child has ended; wait() collects it at once
    TimedOut,
    Failed,   // nothing could be waited for (no memory); errno tells
};

// One child process, started from an argument vector (no shell, no PATH search) with our
// environment, and waited for however its owner is left, so that no zombie stays behind.
// The owner's destructor waits for the child to end: stop it first where it must not run on.
class ChildProcess {
public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] with argv as its arguments. 0, or the errno of what failed.
    int start(const std::vector<std::string>& argv, const ChildSetup& setup);
    // Started and not yet waited for. Until then its process id cannot go to another process.
    bool running() const;
    // True once the child has ended (at once, or after waiting for it with block); end() and
    // peakMemoryKiB() then tell how, and what it took.
    bool wait(bool block);
    const ChildEnd& end() const;
    long peakMemoryKiB() const;
    // Asks the child and its group to stop: SIGTERM on POSIX systems; on Windows, where a
    // program without a window has no such request, its job is ended at once. False when the
    // child is no longer running.
    bool terminate();
    // Ends the child and its group at once.
    bool kill();
    // Waits at most timeoutMs until fd (-1: none) has something to read or the child ends,
    // whichever comes first.
    ChildWait waitFor(int fd, int timeoutMs);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A pipe for a child's output: neither end is inherited by anything we start, but for the
// write end given to a child in its ChildSetup. 0, or the errno of what failed.
int makeOutputPipe(FileDescriptor& readEnd, FileDescriptor& writeEnd);

} // namespace dresk
