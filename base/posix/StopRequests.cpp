#include "base/StopRequests.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace dresk {

namespace {

// The handler writes a byte here; the listener's thread reads it. Made once and kept, since
// the handlers stay installed for the life of the process.
int stopPipe[2] = {-1, -1};
// A second pipe wakes the listener's thread to end it.
constexpr char kStop = 1;

void onStopSignal(int) {
    // Only async-signal-safe calls here. A full pipe already holds a request.
    const int saved = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(stopPipe[1], &kStop, 1);
    errno = saved;
}

bool installHandlers() {
    if (stopPipe[0] >= 0)
        return true;
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return true;
}

} // namespace

struct StopRequests::Listener {
    int wake[2] = {-1, -1};
    std::thread thread;
};

StopRequests::StopRequests(std::function<void()> onStop) {
    if (!installHandlers())
        return;
    auto listener = std::make_unique<Listener>();
    if (::pipe2(listener->wake, O_CLOEXEC) != 0)
        return;
    const int wakeRead = listener->wake[0];
    listener->thread = std::thread([wakeRead, onStop = std::move(onStop)] {
        for (;;) {
            pollfd fds[2] = {{stopPipe[0], POLLIN, 0}, {wakeRead, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents != 0)
                return;
            if (fds[0].revents == 0)
                continue;
            // Several signals before we looked are one request.
            char drained[16];
            bool requested = false;
            while (::read(stopPipe[0], drained, sizeof drained) > 0)
                requested = true;
            if (requested)
                onStop();
        }
    });
    listener_ = std::move(listener);
}

StopRequests::~StopRequests() {
    if (!listener_)
        return;
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(listener_->wake[1], &byte, 1);
    listener_->thread.join();
    ::close(listener_->wake[0]);
    ::close(listener_->wake[1]);
}

} // namespace dresk
