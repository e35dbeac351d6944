#include "hatch/ProcessRunner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dresk {

namespace {

constexpr int kPollMs = 50;
constexpr std::size_t kTailBytes = 4096;
// A child that has exited may leave a grandchild writing into the pipe for ever; after the
// exit only this much is still read, so the run ends.
constexpr int kDrainReadsAfterExit = 16;

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            // Retrying close after EINTR could close a descriptor another thread just got.
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

class SpawnFileActions {
public:
    SpawnFileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnFileActions() {
        if (ok_) {
            posix_spawn_file_actions_destroy(&actions_);
        }
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;

    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

// Waits for the child however runProcess is left, so that no zombie stays behind. The child
// is never killed: a processor stopped half-way could leave its file areas inconsistent.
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

long long nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The child's ends of the pipe must not be 0, 1 or 2 already, or dup2 onto themselves would
// keep close-on-exec and the child would lose its output. Only a parent started with closed
// standard descriptors gets such numbers.
int moveAboveStandard(UniqueFd& fd) {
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

// Reads the child's output until end of file, or until the child has exited and what it
// left in the pipe is read; a grandchild may hold the pipe open long after.
void pumpOutput(int fd, ChildReaper& reaper, int& status, OutputTail& tail,
                const IdleCallback* idle) {
    std::array<char, 65536> buffer;
    long long lastTick = nowMs();
    // Counts down once the child is known to have exited.
    int drainReadsLeft = reaper.reaped() ? kDrainReadsAfterExit : -1;

    auto tick = [&] {
        lastTick = nowMs();
        if (idle != nullptr) {
            (*idle)();
        }
        if (!reaper.reaped() && reaper.waitFor(WNOHANG, status)) {
            drainReadsLeft = kDrainReadsAfterExit;
        }
    };

    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        const int timeout = drainReadsLeft >= 0 ? 0 : kPollMs;
        const int ready = ::poll(&pfd, 1, timeout);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (ready == 0) {
            if (drainReadsLeft >= 0) {
                return; // the child has exited and nothing more is waiting
            }
            tick();
            continue;
        }
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return;
        }
        if (got == 0) {
            return;
        }
        tail.append(buffer.data(), static_cast<std::size_t>(got));
        if (drainReadsLeft >= 0) {
            if (--drainReadsLeft < 0) {
                return;
            }
        } else if (nowMs() - lastTick >= kPollMs) {
            // A steady stream of output never lets poll time out.
            tick();
        }
    }
}

} // namespace

RunResult runProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
                     const IdleCallback& idle) {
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

    UniqueFd readEnd;
    UniqueFd writeEnd;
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
    if (!actions.ok()) {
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
    if (err != 0) {
        result.startError = err;
        return result;
    }

    pid_t pid = -1;
    // Not the path-searching variant: argv[0] is the processor path from the settings, and a
    // name without a slash must not pick some other program from PATH.
    err = ::posix_spawn(&pid, args[0], actions.get(), nullptr, args.data(), environ);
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
    try {
        pumpOutput(readEnd.get(), reaper, status, tail, idle ? &idle : nullptr);
    } catch (...) {
        // The idle callback failed; the run still ends the usual way, only without it, so
        // that the child is neither left blocked on a full pipe nor unreaped.
        pumpOutput(readEnd.get(), reaper, status, tail, nullptr);
        readEnd.reset();
        if (!reaper.reaped()) {
            reaper.waitFor(0, status);
        }
        throw;
    }
    readEnd.reset();

    if (!reaper.reaped()) {
        reaper.waitFor(0, status);
    }
    recordStatus(result, status);
    result.outputTail = tail.str();
    return result;
}

} // namespace dresk
