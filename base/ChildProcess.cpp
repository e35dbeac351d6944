#include "base/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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
    bool givesStdin() const {
        return std::any_of(pairs_.begin(), pairs_.end(),
                           [](const std::pair<int, int>& d) { return d.second == STDIN_FILENO; });
    }

private:
    std::vector<std::pair<int, int>> pairs_;
    int highestTarget_ = STDIN_FILENO;
    std::vector<FileDescriptor> moved_; // the copies, closed with us once the child has them
};

// The working directory and the descriptors of the child. 0, or the error.
int addFileActions(posix_spawn_file_actions_t* actions, const ChildSetup& setup,
                   const ChildDescriptors& descriptors) {
    int err = 0;
    if (!setup.workingDirectory.empty()) {
        err = posix_spawn_file_actions_addchdir_np(actions, setup.workingDirectory.c_str());
    }
    // A child must never wait for keyboard input that nobody can give.
    if (err == 0 && !descriptors.givesStdin()) {
        err = posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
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

// The child's process group, signal mask and signal actions. 0, or the error.
int setAttributes(posix_spawnattr_t* attributes, const ChildSetup& setup) {
    sigset_t noSignals;
    sigset_t defaultActions;
    sigemptyset(&noSignals);
    sigemptyset(&defaultActions);
    for (const int number : setup.defaultSignals) {
        sigaddset(&defaultActions, number);
    }
    int flags = POSIX_SPAWN_SETSIGMASK;
    if (!setup.defaultSignals.empty()) {
        flags |= POSIX_SPAWN_SETSIGDEF;
    }
    if (setup.ownProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    int err = posix_spawnattr_setflags(attributes, static_cast<short>(flags));
    if (err == 0 && setup.ownProcessGroup) {
        err = posix_spawnattr_setpgroup(attributes, 0);
    }
    if (err == 0) {
        err = posix_spawnattr_setsigmask(attributes, &noSignals);
    }
    if (err == 0 && !setup.defaultSignals.empty()) {
        err = posix_spawnattr_setsigdefault(attributes, &defaultActions);
    }
    return err;
}

} // namespace

ChildProcess::~ChildProcess() {
    if (running()) {
        wait(0);
    }
}

int ChildProcess::start(const std::vector<std::string>& argv, const ChildSetup& setup) {
    if (running()) {
        return EBUSY;
    }
    if (argv.empty()) {
        return EINVAL;
    }
    std::vector<char*> args = spawnArguments(argv);

    ChildDescriptors descriptors(setup.descriptors);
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
    pid_ = pid;
    ownGroup_ = setup.ownProcessGroup;
    status_ = -1;
    usage_ = {};
    return 0;
}

bool ChildProcess::wait(int options) {
    if (!running()) {
        return true;
    }
    for (;;) {
        int status = 0;
        struct rusage usage {};
        const pid_t rc = ::wait4(pid_, &status, options, &usage);
        if (rc == pid_) {
            pid_ = -1;
            status_ = status;
            usage_ = usage;
            return true;
        }
        if (rc == 0) {
            return false;
        }
        if (errno != EINTR) {
            // ECHILD: someone else collected it (SIGCHLD ignored, say); nothing to wait for.
            pid_ = -1;
            status_ = -1;
            return true;
        }
    }
}

bool ChildProcess::signal(int number) {
    if (!running()) {
        return false;
    }
    if (ownGroup_ && ::kill(-pid_, number) == 0) {
        return true;
    }
    return ::kill(pid_, number) == 0;
}

FileDescriptor ChildProcess::exitNotice() const {
#ifdef SYS_pidfd_open
    if (running()) {
        const long fd = ::syscall(SYS_pidfd_open, pid_, 0);
        if (fd >= 0) {
            return FileDescriptor(static_cast<int>(fd));
        }
    }
#endif
    return FileDescriptor();
}

} // namespace dresk
