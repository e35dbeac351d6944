#pragma once

#include <string>
#include <vector>

#include "hatch/HatchCommand.h"
#include "hatch/SendControl.h"

namespace dresk {

// How one processor run went.
struct RunResult {
    bool started = false;
    int startError = 0;  // errno when the process could not be started
    bool exited = false; // ended by exit(); otherwise killed by signal
    int exitStatus = -1;
    int signal = 0;
    // We signalled the processor because its send was cancelled or the program is quitting.
    // Whatever it ended with, its work may be half done, so the run does not count as a
    // success.
    bool stoppedByUser = false;
    std::string outputTail; // the last few KiB of what it wrote to stdout and stderr

    bool succeeded() const { return started && exited && exitStatus == 0 && !stoppedByUser; }
};

// Starts argv[0] with argv as its arguments (no shell, no PATH search), in
// workingDirectory (empty: ours), with stdin from the null device and stdout and stderr into
// one pipe, inheriting the environment; and waits for it to end. The processor leads a group
// of its own, so that what it starts can be stopped with it. The wait ends when the
// processor has ended and its output is read, even while something it left behind still
// holds the output open.
RunResult runProcess(const std::vector<std::string>& argv, const std::string& workingDirectory);

// The same, and stops the processor when control asks: a cancel() is looked at within 50 ms,
// then the processor's group is asked to stop (SIGTERM; on Windows it is ended) once
// control.graceBeforeTerm() has passed (at once for stopNow()), and killed
// control.graceBeforeKill() after that, both on control.clock(),
// which is looked at every 50 ms. Safe to call on any
// thread; control may be used from another meanwhile.
RunResult runProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
                     const SendControl& control);

// The same, and on Windows, where a program reads one command line and parses it itself, with
// line as the bytes of that line (see ChildSetup::commandLine); elsewhere line is not used.
RunResult runProcess(const std::vector<std::string>& argv, const std::string& line,
                     const std::string& workingDirectory, const SendControl& control);

// Runs one hatch command: with its words as the arguments, and on Windows, where a program
// gets one command line, with the command's classic line as its bytes.
RunResult run(const HatchCommand& command, const std::string& workingDirectory);
RunResult run(const HatchCommand& command, const std::string& workingDirectory,
              const SendControl& control);

} // namespace dresk
