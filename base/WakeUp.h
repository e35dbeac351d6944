#pragma once

#include <cstdint>

namespace dresk {

// Ends a wait of the layer (DirectoryChanges::wait) from elsewhere: another thread, or a
// signal handler. A wake-up stays until clear() takes it, so one given before the wait began
// is not missed, and any number of them given before clear() count as one.
class WakeUp {
public:
    // Check error() (an errno, 0 when it works) before relying on it.
    WakeUp();
    ~WakeUp();
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    int error() const { return error_; }

    // Safe in a signal handler (errno is left as it was) and on any thread.
    void wake() noexcept;
    // Takes the wake-ups given so far. Whatever the waker set before its wake() is to be
    // looked at after this: a wake-up that comes during clear() may be taken without a wait
    // ending for it.
    void clear() noexcept;

    // What the layer's waits watch: the reading end of a pipe, or an event's handle.
    std::intptr_t waitable() const noexcept { return waitable_; }

private:
    std::intptr_t waitable_ = -1;
    std::intptr_t signal_ = -1;
    int error_ = 0;
};

} // namespace dresk
