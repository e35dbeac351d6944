#include "base/WakeUp.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace dresk {

WakeUp::WakeUp() {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        error_ = errno;
        return;
    }
    waitable_ = fds[0];
    signal_ = fds[1];
}

WakeUp::~WakeUp() {
    if (waitable_ >= 0)
        ::close(static_cast<int>(waitable_));
    if (signal_ >= 0)
        ::close(static_cast<int>(signal_));
}

void WakeUp::wake() noexcept {
    if (signal_ < 0)
        return;
    // A full pipe already wakes the waiter: a byte that does not fit is not missed.
    const int saved = errno;
    const char byte = 'w';
    [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(signal_), &byte, 1);
    errno = saved;
}

void WakeUp::clear() noexcept {
    if (waitable_ < 0)
        return;
    char bytes[64];
    while (::read(static_cast<int>(waitable_), bytes, sizeof bytes) > 0) {
    }
}

} // namespace dresk
