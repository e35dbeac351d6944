#include "hatch/ProcessRunner.h"

#include "base/ChildProcess.h"
#include "base/FileDescriptor.h"
#include "base/Io.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace dresk {

namespace {

// The ticks are paced by real time, whatever clock the stop graces are measured on.
using TickClock = std::chrono::steady_clock;

// The longest the runner goes without looking at the child and the stop requests.
constexpr int kPollMs = 50;
constexpr TickClock::duration kTick = std::chrono::milliseconds(kPollMs);
constexpr std::size_t kTailBytes = 4096;
// A child that has exited may leave a grandchild writing into the pipe for ever; after the
// exit only this much is still read, so the run ends.
constexpr int kDrainReadsAfterExit = 16;

// The last kTailBytes of the output, in fixed storage so that a chatty processor costs
// neither memory nor time beyond the copy.
class OutputTail {
public:
    void append(const char* data, std::size_t size) {
        if (size >= kTailBytes) {
            std::memcpy(ring_.data(), data + (size - kTailBytes), kTailBytes);
            head_ = 0;
            filled_ = kTailBytes;
            return;
        }
        const std::size_t first = std::min(size, kTailBytes - head_);
        std::memcpy(ring_.data() + head_, data, first);
        std::memcpy(ring_.data(), data + first, size - first);
        head_ = (head_ + size) % kTailBytes;
        filled_ = std::min(filled_ + size, kTailBytes);
    }

    std::string str() const {
        if (filled_ < kTailBytes) {
            return std::string(ring_.data(), filled_);
        }
        std::string text;
        text.reserve(kTailBytes);
        text.append(ring_.data() + head_, kTailBytes - head_);
        text.append(ring_.data(), head_);
        return text;
    }

private:
    std::array<char, kTailBytes> ring_{};
    std::size_t head_ = 0;
    std::size_t filled_ = 0;
};

void recordEnd(RunResult& result, const ChildEnd& end) {
    if (!end.known) {
        return;
    }
    result.exited = end.exited;
    if (end.exited) {
        result.exitStatus = end.exitStatus;
    } else {
        result.signal = end.signal;
    }
}

// Turns the stop requests into signals, in time: the graces run on the control's clock,
// which a test may move by hand; the runner still looks at it every tick of real time.
class Stopper {
public:
    explicit Stopper(const SendControl* control) : control_(control) {}

    // Sends what is due by now; true when it signalled the processor. The child must not
    // have been waited for yet.
    bool step(ChildProcess& child) {
        if (control_ == nullptr) {
            return false;
        }
        const Clock::TimePoint now = control_->clock().now();
        if (stage_ == Stage::Running || stage_ == Stage::Cancelled) {
            if (control_->stoppingNow()) {
                due_ = now; // quitting waits for no grace, even after a cancel
            } else if (stage_ == Stage::Running) {
                if (!control_->cancelled()) {
                    return false;
                }
                stage_ = Stage::Cancelled;
                due_ = now + control_->graceBeforeTerm();
            }
            if (now < due_) {
                return false;
            }
            stage_ = Stage::Terminated;
            due_ = now + control_->graceBeforeKill();
            return child.terminate();
        }
        if (stage_ == Stage::Terminated && now >= due_) {
            stage_ = Stage::Killed;
            return child.kill();
        }
        return false;
    }

private:
    enum class Stage { Running, Cancelled, Terminated, Killed };

    const SendControl* control_;
    Stage stage_ = Stage::Running;
    Clock::TimePoint due_{}; // of the next signal, once cancelled
};

// Reads the child's output until the child has ended and its output is read: to end of
// file, or, when something the child left behind holds the pipe open, what was waiting when
// it ended. Meanwhile the child and the stop requests are looked at every tick.
void superviseRun(FileDescriptor& output, ChildProcess& child, OutputTail& tail,
                  const SendControl* control, RunResult& result) {
    std::array<char, 65536> buffer;
    Stopper stopper(control);
    TickClock::time_point lastTick = TickClock::now();
    // Counts down once the child is known to have ended.
    int drainReadsLeft = kDrainReadsAfterExit;

    auto tick = [&](TickClock::time_point now) {
        lastTick = now;
        if (child.wait(false)) {
            return;
        }
        if (stopper.step(child)) {
            result.stoppedByUser = true;
        }
    };

    for (;;) {
        if (!child.running() && (!output.valid() || drainReadsLeft < 0)) {
            return;
        }
        // With the output closed this only waits for the child, a tick at most.
        const ChildWait seen =
            child.waitFor(output.valid() ? output.get() : -1, child.running() ? kPollMs : 0);
        if (seen == ChildWait::Failed) {
            // Only a lack of memory gets here; stop reading, keep watching the child.
            output.reset();
        }
        if (seen == ChildWait::Readable && output.valid()) {
            const ssize_t got = readRetry(output.get(), buffer.data(), buffer.size());
            if (got > 0) {
                tail.append(buffer.data(), static_cast<std::size_t>(got));
                if (!child.running()) {
                    --drainReadsLeft;
                }
            } else if (got == 0 || errno != EAGAIN) {
                output.reset();
            }
        }
        if (!child.running()) {
            if (seen == ChildWait::TimedOut || seen == ChildWait::Failed) {
                return; // the child has ended and nothing more is waiting
            }
            continue;
        }
        const TickClock::time_point now = TickClock::now();
        // A steady stream of output never lets the wait time out.
        if (seen != ChildWait::Readable || now - lastTick >= kTick) {
            tick(now);
        }
    }
}

RunResult runChild(const std::vector<std::string>& argv, const std::string& commandLine,
                   const std::string& workingDirectory, const SendControl* control) {
    RunResult result;
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
    if (const int err = makeOutputPipe(readEnd, writeEnd); err != 0) {
        result.startError = err;
        return result;
    }

    ChildSetup setup;
    setup.workingDirectory = workingDirectory;
    setup.output = writeEnd.get();
    setup.errors = writeEnd.get();
    setup.commandLine = commandLine;
    // A group of its own, so that a stop reaches whatever the processor started, and a
    // Ctrl+C meant for us in a terminal does not cut it off half-way.
    setup.ownGroup = true;
    // argv[0] is the processor path from the settings, taken as it is: no PATH search. However
    // this function is left, the child is waited for, never killed: only a stop request
    // kills the processor, since one stopped half-way could leave its file areas untidy.
    ChildProcess child;
    if (const int err = child.start(argv, setup); err != 0) {
        result.startError = err;
        return result;
    }
    result.started = true;
    // Only the child may hold the write end now, so that its exit shows as end of file.
    writeEnd.reset();

    OutputTail tail;
    superviseRun(readEnd, child, tail, control, result);
    recordEnd(result, child.end());
    result.outputTail = tail.str();
    return result;
}

} // namespace

RunResult runProcess(const std::vector<std::string>& argv, const std::string& workingDirectory) {
    return runChild(argv, {}, workingDirectory, nullptr);
}

RunResult runProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
                     const SendControl& control) {
    return runChild(argv, {}, workingDirectory, &control);
}

RunResult runProcess(const std::vector<std::string>& argv, const std::string& line,
                     const std::string& workingDirectory, const SendControl& control) {
    return runChild(argv, line, workingDirectory, &control);
}

RunResult run(const HatchCommand& command, const std::string& workingDirectory) {
    return runChild(command.argv(), command.commandLine(), workingDirectory, nullptr);
}

RunResult run(const HatchCommand& command, const std::string& workingDirectory,
              const SendControl& control) {
    return runChild(command.argv(), command.commandLine(), workingDirectory, &control);
}

} // namespace dresk
