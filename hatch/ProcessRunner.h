#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hatch/HatchCommand.h"

namespace dresk {

// How one processor run went.
struct RunResult {
    bool started = false;
    int startError = 0;  // errno when the process could not be started
    bool exited = false; // ended by exit(); otherwise killed by signal
    int exitStatus = -1;
    int signal = 0;
    std::string outputTail; // the last few KiB of what it wrote to stdout and stderr

    bool succeeded() const { return started && exited && exitStatus == 0; }
};

// Called now and then (at least every 50 ms) while a run is waited for, so that a window
// can keep painting.
using IdleCallback = std::function<void()>;

// Starts argv[0] with argv as its arguments (no shell), in workingDirectory, inheriting the
// environment, and waits for it to end.
RunResult runProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
                     const IdleCallback& idle = {});

// Runs one hatch command.
inline RunResult run(const HatchCommand& command, const std::string& workingDirectory,
                     const IdleCallback& idle = {}) {
    return runProcess(command.argv(), workingDirectory, idle);
}

} // namespace dresk
