#include "base/DirectoryChanges.h"

#include "base/FileDescriptor.h"

#include <array>
#include <cerrno>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace dresk {

namespace {

// Close-after-write and moved-in are the usual ends of an upload; a file created by a link
// has no other event; a deletion or a move away makes the file gone. A write without a
// close is not told: the one who looks at the file at the end of its settle time sees it.
constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                  IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                  IN_EXCL_UNLINK;

} // namespace

struct DirectoryChanges::State {
    FileDescriptor inotify;
    // The watch descriptor of each directory by its number; -1 once it is lost. Two numbers
    // share one when two paths name one directory: each is told of its changes.
    std::vector<int> watches;
};

DirectoryChanges::DirectoryChanges() : state_(std::make_unique<State>()) {
    state_->inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!state_->inotify.valid())
        error_ = errno;
}

DirectoryChanges::~DirectoryChanges() = default;

int DirectoryChanges::watch(const std::string& path) {
    if (error_ != 0) {
        errno = error_;
        return -1;
    }
    const int wd = ::inotify_add_watch(state_->inotify.get(), path.c_str(), kEvents);
    if (wd < 0)
        return -1;
    state_->watches.push_back(wd);
    return static_cast<int>(state_->watches.size() - 1);
}

int DirectoryChanges::wait(const WakeUp& wake, int timeoutMs) {
    std::array<pollfd, 2> fds{};
    fds[0] = {state_->inotify.get(), POLLIN, 0};
    fds[1] = {static_cast<int>(wake.waitable()), POLLIN, 0};
    if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
        return errno;
    return 0;
}

void DirectoryChanges::read(std::vector<DirectoryChange>& out) {
    if (!state_->inotify.valid())
        return;
    std::vector<int>& watches = state_->watches;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(state_->inotify.get(), buffer, sizeof buffer);
        if (length <= 0)
            return;
        for (const char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                out.push_back({DirectoryChange::Kind::Overflow, -1, {}});
                continue;
            }
            const bool lost = (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0;
            const bool named = event->len != 0 && (event->mask & IN_ISDIR) == 0;
            const bool gone = (event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0;
            for (std::size_t i = 0; i < watches.size(); ++i) {
                if (watches[i] < 0 || watches[i] != event->wd)
                    continue;
                const int directory = static_cast<int>(i);
                if (lost) {
                    // Told once: a deletion brings IN_DELETE_SELF and then IN_IGNORED. A
                    // directory moved away is no longer the one named, though inotify would
                    // follow it.
                    if ((event->mask & IN_IGNORED) == 0)
                        ::inotify_rm_watch(state_->inotify.get(), watches[i]);
                    watches[i] = -1;
                    out.push_back({DirectoryChange::Kind::Lost, directory, {}});
                } else if (named) {
                    out.push_back(
                        {gone ? DirectoryChange::Kind::Gone : DirectoryChange::Kind::Arrived,
                         directory, std::string(event->name)});
                }
            }
        }
    }
}

} // namespace dresk
