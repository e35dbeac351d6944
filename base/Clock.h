#pragma once

#include <chrono>

namespace dresk {

// The time that the core's deadlines are measured in (a watched file's settle time, the
// delay before a failed run is tried again, the graces of a stop), and how long a wait for
// one of them may sleep. The real one is steadyClock(); a test gives its own, moved by hand,
// so that nothing it checks waits for real time to pass.
class Clock {
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    // Told when a clock's time moves otherwise than real time does, so that a wait for a
    // deadline looks at the time again. Called on the thread that moved the clock, and maybe
    // while the waiter sleeps in poll(): writing to a pipe that poll() watches is enough.
    class Waiter {
    public:
        virtual void timeMoved() noexcept = 0;

    protected:
        ~Waiter() = default;
    };

    virtual ~Clock() = default;

    virtual TimePoint now() const = 0;
    // The timeout for a poll() that must end by deadline: 0 once it has come, -1 (no end) for
    // TimePoint::max(), else milliseconds rounded up, so that the deadline has come once
    // poll() times out.
    virtual int pollTimeoutMs(TimePoint deadline) const;

    // A waiter is told of every move of the time until it is removed. Real time never moves
    // otherwise than itself: the steady clock tells nobody.
    virtual void addWaiter(Waiter& waiter);
    virtual void removeWaiter(Waiter& waiter);
};

// std::chrono::steady_clock, shared by all.
Clock& steadyClock();

} // namespace dresk
