#pragma once

#include "base/Clock.h"

#include <atomic>
#include <chrono>

namespace dresk {

// How a send, and the processor run under way, are asked to stop. The window (or whatever
// ends the program) calls cancel() or stopNow() from its own thread while the send runs on
// another; both only set flags, which the send and the runner look at at least every 50 ms.
// The flags are lock-free atomics, so that both may also be called from a signal handler.
class SendControl {
public:
    using Duration = std::chrono::milliseconds;

    static constexpr Duration kGraceBeforeTerm{10000};
    static constexpr Duration kGraceBeforeKill{5000};

    // graceBeforeTerm: how long a cancelled run may go on before the processor gets SIGTERM;
    // graceBeforeKill: how long it then has before SIGKILL; both measured on clock.
    explicit SendControl(Duration graceBeforeTerm = kGraceBeforeTerm,
                         Duration graceBeforeKill = kGraceBeforeKill,
                         const Clock& clock = steadyClock()) noexcept;

    SendControl(const SendControl&) = delete;
    SendControl& operator=(const SendControl&) = delete;

    // The user pressed cancel: no further file is started, and the processor still running
    // is given graceBeforeTerm to end on its own, since one stopped half-way may leave its
    // file areas untidy.
    void cancel() noexcept;
    // The program is asked to quit: no further file is started, and the running processor
    // gets SIGTERM at once and SIGKILL graceBeforeKill later.
    void stopNow() noexcept;

    // True once cancel() or stopNow() was called.
    bool cancelled() const noexcept;
    bool stoppingNow() const noexcept;
    // The flag cancelled() reads, for work that takes a plain flag (checksums, descriptions).
    const std::atomic<bool>* cancelFlag() const noexcept { return &cancelled_; }

    Duration graceBeforeTerm() const noexcept { return graceBeforeTerm_; }
    Duration graceBeforeKill() const noexcept { return graceBeforeKill_; }
    const Clock& clock() const noexcept { return clock_; }

private:
    const Duration graceBeforeTerm_;
    const Duration graceBeforeKill_;
    const Clock& clock_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> stoppingNow_{false};
};

} // namespace dresk
