#include "base/ChildProcess.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

extern char** environ;

namespace dresk {

namespace {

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

#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
#define DRESK_HAVE_SPAWN_CLOSEFROM 1
#endif

// argv as posix_spawn takes it, ending in a null pointer; valid while argv is.
std::vector<char*> spawnArguments(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& word : argv) {
        // posix_spawn does not write through argv; its prototype predates const.
        args.push_back(const_cast<char*>(word.c_str()));
    }
    args.push_back(nullptr);
    return args;
}

// The descriptors to give the child, with ours moved above every number the child is to
// have. A descriptor to be given a number the child uses must not have such a number
// already, or a dup2 onto itself would keep close-on-exec, or an earlier dup2 would replace
// it. Such low numbers only come to a parent started with closed standard descriptors.
class ChildDescriptors {
public:
    explicit ChildDescriptors(const std::vector<std::pair<int, int>>& given) : pairs_(given) {
        for (const auto& [ours, theirs] : pairs_) {
            highestTarget_ = std::max(highestTarget_, theirs);
        }
    }

    // 0, or the errno of the copy that failed.
    int moveOffTargets() {
        moved_.reserve(pairs_.size());
        for (auto& [ours, theirs] : pairs_) {
            if (ours > highestTarget_) {
                continue;
            }
            const int copy = ::fcntl(ours, F_DUPFD_CLOEXEC, highestTarget_ + 1);
            if (copy < 0) {
                return errno;
            }
            moved_.emplace_back(copy);
            ours = copy;
        }
        return 0;
    }

    const std::vector<std::pair<int, int>>& pairs() const { return pairs_; }
    int highestTarget() const { return highestTarget_; }

private:
    std::vector<std::pair<int, int>> pairs_;
    int highestTarget_ = STDERR_FILENO;
    std::vector<FileDescriptor> moved_; // the copies, closed with us once the child has them
};

// The working directory and the descriptors of the child. 0, or the error.
int addFileActions(posix_spawn_file_actions_t* actions, const ChildSetup& setup,
                   const ChildDescriptors& descriptors) {
    int err = 0;
    if (!setup.workingDirectory.empty()) {
        err = posix_spawn_file_actions_addchdir_np(actions, setup.workingDirectory.c_str());
    }
    // A child must never wait for keyboard input that nobody can give, nor write on our
    // terminal.
    if (err == 0 && setup.input < 0) {
        err = posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (err == 0 && setup.output < 0) {
        err = posix_spawn_file_actions_addopen(actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (err == 0 && setup.errors < 0) {
        err = posix_spawn_file_actions_addopen(actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    for (const auto& [ours, theirs] : descriptors.pairs()) {
        if (err == 0) {
            err = posix_spawn_file_actions_adddup2(actions, ours, theirs);
        }
    }
#ifdef DRESK_HAVE_SPAWN_CLOSEFROM
    // Whatever another thread or a library opened without close-on-exec stays with us.
    if (err == 0) {
        err = posix_spawn_file_actions_addclosefrom_np(actions, descriptors.highestTarget() + 1);
    }
#endif
    return err;
}

// The child's process group, signal mask and signal actions. 0, or the error. A stop
// (SIGTERM) must work whatever our thread blocks or we ignore, and so must the processor time
// bound (SIGXCPU) and a write to a reader that has gone (SIGPIPE).
int setAttributes(posix_spawnattr_t* attributes, const ChildSetup& setup) {
    sigset_t noSignals;
    sigset_t defaultActions;
    sigemptyset(&noSignals);
    sigemptyset(&defaultActions);
    for (const int number : {SIGTERM, SIGXCPU, SIGPIPE}) {
        sigaddset(&defaultActions, number);
    }
    int flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (setup.ownGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    int err = posix_spawnattr_setflags(attributes, static_cast<short>(flags));
    if (err == 0 && setup.ownGroup) {
        err = posix_spawnattr_setpgroup(attributes, 0);
    }
    if (err == 0) {
        err = posix_spawnattr_setsigmask(attributes, &noSignals);
    }
    if (err == 0) {
        err = posix_spawnattr_setsigdefault(attributes, &defaultActions);
    }
    return err;
}

std::vector<std::pair<int, int>> givenDescriptors(const ChildSetup& setup) {
    std::vector<std::pair<int, int>> given;
    if (setup.input >= 0)
        given.emplace_back(setup.input, STDIN_FILENO);
    if (setup.output >= 0)
        given.emplace_back(setup.output, STDOUT_FILENO);
    if (setup.errors >= 0)
        given.emplace_back(setup.errors, STDERR_FILENO);
    return given;
}

} // namespace

struct ChildProcess::State {
    pid_t pid = -1;
    bool ownGroup = false;
    ChildEnd end;
    long peakMemoryKiB = 0;
    // A descriptor that becomes readable once the child has ended (pidfd), so that a wait in
    // poll learns of it at once; none where the system has no such thing, and then the
    // waits look every few milliseconds.
    FileDescriptor exitNotice;
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() {
    if (running()) {
        wait(true);
    }
}

bool ChildProcess::running() const { return state_->pid > 0; }
const ChildEnd& ChildProcess::end() const { return state_->end; }
long ChildProcess::peakMemoryKiB() const { return state_->peakMemoryKiB; }

int ChildProcess::start(const std::vector<std::string>& argv, const ChildSetup& setup) {
    if (running()) {
        return EBUSY;
    }
    if (argv.empty()) {
        return EINVAL;
    }
    std::vector<char*> args = spawnArguments(argv);

    ChildDescriptors descriptors(givenDescriptors(setup));
    if (const int err = descriptors.moveOffTargets(); err != 0) {
        return err;
    }

    SpawnFileActions actions;
    SpawnAttributes attributes;
    if (!actions.ok() || !attributes.ok()) {
        return ENOMEM;
    }
    int err = addFileActions(actions.get(), setup, descriptors);
    if (err == 0) {
        err = setAttributes(attributes.get(), setup);
    }
    if (err != 0) {
        return err;
    }

    pid_t pid = -1;
    // Not the path-searching variant: a name without a slash must not pick some other
    // program from PATH.
    err = ::posix_spawn(&pid, args[0], actions.get(), attributes.get(), args.data(), environ);
    if (err != 0) {
        return err;
    }
    *state_ = State{};
    state_->pid = pid;
    state_->ownGroup = setup.ownGroup;
#ifdef SYS_pidfd_open
    if (const long fd = ::syscall(SYS_pidfd_open, pid, 0); fd >= 0) {
        state_->exitNotice.reset(static_cast<int>(fd));
    }
#endif
    return 0;
}

bool ChildProcess::wait(bool block) {
    if (!running()) {
        return true;
    }
    for (;;) {
        int status = 0;
        struct rusage usage {};
        const pid_t rc = ::wait4(state_->pid, &status, block ? 0 : WNOHANG, &usage);
        if (rc == state_->pid) {
            state_->pid = -1;
            state_->exitNotice.reset();
            state_->end.known = true;
            if (WIFEXITED(status)) {
                state_->end.exited = true;
                state_->end.exitStatus = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                state_->end.signal = WTERMSIG(status);
            }
            state_->peakMemoryKiB = usage.ru_maxrss;
            return true;
        }
        if (rc == 0) {
            return false;
        }
        if (errno != EINTR) {
            // ECHILD: someone else collected it (SIGCHLD ignored, say); nothing to wait for.
            state_->pid = -1;
            state_->exitNotice.reset();
            state_->end = ChildEnd{};
            return true;
        }
    }
}

namespace {

bool signalChild(pid_t pid, bool group, int number) {
    if (group && ::kill(-pid, number) == 0) {
        return true;
    }
    return ::kill(pid, number) == 0;
}

// Without an exit notice, a wait for the child alone looks this often.
constexpr int kExitLookMs = 10;

} // namespace

bool ChildProcess::terminate() {
    return running() && signalChild(state_->pid, state_->ownGroup, SIGTERM);
}

bool ChildProcess::kill() {
    return running() && signalChild(state_->pid, state_->ownGroup, SIGKILL);
}

ChildWait ChildProcess::waitFor(int fd, int timeoutMs) {
    std::array<pollfd, 2> fds{};
    nfds_t count = 0;
    const nfds_t fdSlot = count;
    if (fd >= 0) {
        fds[count++] = {fd, POLLIN, 0};
    }
    const nfds_t noticeSlot = count;
    if (running() && state_->exitNotice.valid()) {
        fds[count++] = {state_->exitNotice.get(), POLLIN, 0};
    }
    // With nothing to tell of the child's end, it is looked at between shorter waits.
    const bool lookForEnd = running() && !state_->exitNotice.valid();
    const int wait = lookForEnd ? std::min(timeoutMs, kExitLookMs) : timeoutMs;
    const int ready = ::poll(fds.data(), count, wait);
    if (ready < 0) {
        return errno == EINTR ? ChildWait::TimedOut : ChildWait::Failed;
    }
    if (ready > 0 && fd >= 0 && fds[fdSlot].revents != 0) {
        return ChildWait::Readable;
    }
    if (ready > 0 && count > noticeSlot && fds[noticeSlot].revents != 0) {
        return ChildWait::Ended;
    }
    if (lookForEnd) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(state_->pid), &info, WEXITED | WNOHANG | WNOWAIT) ==
                0 &&
            info.si_pid == state_->pid) {
            return ChildWait::Ended;
        }
    }
    return ChildWait::TimedOut;
}

int makeOutputPipe(FileDescriptor& readEnd, FileDescriptor& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return errno;
    }
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return 0;
}

} // namespace dresk
