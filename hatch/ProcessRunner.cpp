#include "hatch/ProcessRunner.h"

#include "base/FileDescriptor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dresk {

namespace {

using Clock = std::chrono::steady_clock;

// The longest the runner goes without looking at the child and the stop requests.
constexpr int kPollMs = 50;
constexpr Clock::duration kTick = std::chrono::milliseconds(kPollMs);
constexpr std::size_t kTailBytes = 4096;
// A child that has exited may leave a grandchild writing into the pipe for ever; after the
// exit only this much is still read, so the run ends.
constexpr int kDrainReadsAfterExit = 16;

// One of posix_spawn's settings objects, destroyed with the scope.
template <typename Object, int (*init)(Object*), int (*destroy)(Object*)> class SpawnSettings {
public:
    SpawnSettings() { ok_ = init(&object_) == 0; }
    ~SpawnSettings() {
        if (ok_) {
            destroy(&object_);
        }
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    bool ok() const { return ok_; }
    Object* get() { return &object_; }

private:
    Object object_{};
    bool ok_ = false;
};

using SpawnFileActions = SpawnSettings<posix_spawn_file_actions_t, posix_spawn_file_actions_init,
                                       posix_spawn_file_actions_destroy>;
using SpawnAttributes =
    SpawnSettings<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

// Waits for the child however runProcess is left, so that no zombie stays behind. Only a
// stop request kills the processor: one stopped half-way could leave its file areas
// untidy.
class ChildReaper {
public:
    explicit ChildReaper(pid_t pid) : pid_(pid) {}
    ~ChildReaper() {
        if (pid_ > 0) {
            int status = 0;
            waitFor(0, status);
        }
    }
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;

    bool reaped() const { return pid_ <= 0; }
    // Valid until reaped: an unreaped child's process id cannot be given to another.
    pid_t pid() const { return pid_; }

    // True once the child has ended; status then holds its wait status.
    bool waitFor(int options, int& status) {
        for (;;) {
            const pid_t rc = ::waitpid(pid_, &status, options);
            if (rc == pid_) {
                pid_ = -1;
                return true;
            }
            if (rc == 0) {
                return false;
            }
            if (errno != EINTR) {
                // ECHILD: someone else reaped it (e.g. SIGCHLD ignored); nothing to wait for.
                pid_ = -1;
                status = -1;
                return true;
            }
        }
    }

private:
    pid_t pid_;
};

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

// The child's ends of the pipe must not be 0, 1 or 2 already, or dup2 onto themselves would
// keep close-on-exec and the child would lose its output. Only a parent started with closed
// standard descriptors gets such numbers.
int moveAboveStandard(FileDescriptor& fd) {
    if (fd.get() > STDERR_FILENO) {
        return 0;
    }
    const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) {
        return errno;
    }
    fd.reset(moved);
    return 0;
}

void recordStatus(RunResult& result, int status) {
    if (status == -1) {
        return;
    }
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
}

// A descriptor that becomes readable when the child ends, so that a child which closed its
// output is noticed at once instead of at the next tick. Where the system has none, the
// next tick notices it.
FileDescriptor openExitNotice(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        return FileDescriptor(static_cast<int>(fd));
    }
#else
    (void)pid;
#endif
    return FileDescriptor();
}

// Signals the processor's whole group, so that what it started goes too; the processor
// alone when it left the group.
bool signalProcessor(pid_t pid, int signal) {
    if (::kill(-pid, signal) == 0) {
        return true;
    }
    return ::kill(pid, signal) == 0;
}

// Turns the stop requests into signals, in time.
class Stopper {
public:
    explicit Stopper(const SendControl* control) : control_(control) {}

    // Sends what is due by now; true when it signalled the processor. The child must not
    // have been reaped yet.
    bool step(Clock::time_point now, pid_t pid) {
        if (control_ == nullptr) {
            return false;
        }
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
            return signalProcessor(pid, SIGTERM);
        }
        if (stage_ == Stage::Terminated && now >= due_) {
            stage_ = Stage::Killed;
            return signalProcessor(pid, SIGKILL);
        }
        return false;
    }

private:
    enum class Stage { Running, Cancelled, Terminated, Killed };

    const SendControl* control_;
    Stage stage_ = Stage::Running;
    Clock::time_point due_{}; // of the next signal, once cancelled
};

// Reads the child's output until the child has ended and its output is read: to end of
// file, or, when something the child left behind holds the pipe open, what was waiting when
// it ended. Meanwhile the child and the stop requests are looked at every tick.
void superviseRun(FileDescriptor& output, ChildReaper& reaper, int& status, OutputTail& tail,
                  const SendControl* control, RunResult& result) {
    std::array<char, 65536> buffer;
    FileDescriptor exitNotice = openExitNotice(reaper.pid());
    Stopper stopper(control);
    Clock::time_point lastTick = Clock::now();
    // Counts down once the child is known to have ended.
    int drainReadsLeft = kDrainReadsAfterExit;

    auto tick = [&](Clock::time_point now) {
        lastTick = now;
        if (reaper.waitFor(WNOHANG, status)) {
            exitNotice.reset();
            return;
        }
        if (stopper.step(now, reaper.pid())) {
            result.stoppedByUser = true;
        }
    };

    for (;;) {
        if (reaper.reaped() && (!output.valid() || drainReadsLeft < 0)) {
            return;
        }
        std::array<pollfd, 2> fds{};
        nfds_t count = 0;
        const nfds_t outputSlot = count;
        if (output.valid()) {
            fds[count++] = {output.get(), POLLIN, 0};
        }
        const nfds_t noticeSlot = count;
        if (exitNotice.valid()) {
            fds[count++] = {exitNotice.get(), POLLIN, 0};
        }
        // With no descriptor left (output closed, no exit notice) this only waits a tick.
        const int ready = ::poll(fds.data(), count, reaper.reaped() ? 0 : kPollMs);
        if (ready < 0 && errno != EINTR) {
            // Only a lack of memory gets here; stop reading, keep watching the child.
            output.reset();
            exitNotice.reset();
            continue;
        }
        if (ready > 0 && output.valid() && fds[outputSlot].revents != 0) {
            const ssize_t got = ::read(output.get(), buffer.data(), buffer.size());
            if (got > 0) {
                tail.append(buffer.data(), static_cast<std::size_t>(got));
                if (reaper.reaped()) {
                    --drainReadsLeft;
                }
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                output.reset();
            }
        }
        if (reaper.reaped()) {
            if (ready == 0) {
                return; // the child has ended and nothing more is waiting
            }
            continue;
        }
        const Clock::time_point now = Clock::now();
        const bool noticed = ready > 0 && exitNotice.valid() && fds[noticeSlot].revents != 0;
        // A steady stream of output, or a storm of signals, never lets poll time out.
        if (ready == 0 || noticed || now - lastTick >= kTick) {
            tick(now);
            if (noticed && !reaper.reaped()) {
                exitNotice.reset(); // it lied; the ticks will do
            }
        }
    }
}

RunResult runChild(const std::vector<std::string>& argv, const std::string& workingDirectory,
                   const SendControl* control) {
    RunResult result;
    if (argv.empty()) {
        result.startError = EINVAL;
        return result;
    }

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& word : argv) {
        // posix_spawn does not write through argv; its prototype predates const.
        args.push_back(const_cast<char*>(word.c_str()));
    }
    args.push_back(nullptr);

    FileDescriptor readEnd;
    FileDescriptor writeEnd;
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            result.startError = errno;
            return result;
        }
        readEnd.reset(fds[0]);
        writeEnd.reset(fds[1]);
    }
    if (const int err = moveAboveStandard(writeEnd); err != 0) {
        result.startError = err;
        return result;
    }

    SpawnFileActions actions;
    SpawnAttributes attributes;
    if (!actions.ok() || !attributes.ok()) {
        result.startError = ENOMEM;
        return result;
    }
    int err = 0;
    if (!workingDirectory.empty()) {
        err = posix_spawn_file_actions_addchdir_np(actions.get(), workingDirectory.c_str());
    }
    // The processor must never wait for keyboard input that nobody can give.
    if (err == 0) {
        err =
            posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (err == 0) {
        err = posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), STDOUT_FILENO);
    }
    if (err == 0) {
        err = posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), STDERR_FILENO);
    }
    // A group of its own, so that a stop reaches whatever the processor started, and a
    // Ctrl+C meant for us in a terminal does not cut it off half-way. SIGTERM must work
    // whatever our thread blocks or we ignore: the child gets an empty mask and the default
    // action.
    sigset_t noSignals;
    sigset_t defaultActions;
    sigemptyset(&noSignals);
    sigemptyset(&defaultActions);
    sigaddset(&defaultActions, SIGTERM);
    if (err == 0) {
        err = posix_spawnattr_setflags(attributes.get(), static_cast<short>(POSIX_SPAWN_SETPGROUP |
                                                                            POSIX_SPAWN_SETSIGMASK |
                                                                            POSIX_SPAWN_SETSIGDEF));
    }
    if (err == 0) {
        err = posix_spawnattr_setpgroup(attributes.get(), 0);
    }
    if (err == 0) {
        err = posix_spawnattr_setsigmask(attributes.get(), &noSignals);
    }
    if (err == 0) {
        err = posix_spawnattr_setsigdefault(attributes.get(), &defaultActions);
    }
    if (err != 0) {
        result.startError = err;
        return result;
    }

    pid_t pid = -1;
    // Not the path-searching variant: argv[0] is the processor path from the settings, and a
    // name without a slash must not pick some other program from PATH.
    err = ::posix_spawn(&pid, args[0], actions.get(), attributes.get(), args.data(), environ);
    if (err != 0) {
        result.startError = err;
        return result;
    }
    result.started = true;
    ChildReaper reaper(pid);
    // Only the child may hold the write end now, so that its exit shows as end of file.
    writeEnd.reset();

    OutputTail tail;
    int status = -1;
    superviseRun(readEnd, reaper, status, tail, control, result);
    recordStatus(result, status);
    result.outputTail = tail.str();
    return result;
}

} // namespace

RunResult runProcess(const std::vector<std::string>& argv, const std::string& workingDirectory) {
    return runChild(argv, workingDirectory, nullptr);
}

RunResult runProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
                     const SendControl& control) {
    return runChild(argv, workingDirectory, &control);
}

} // namespace dresk
