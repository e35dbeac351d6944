#include "hatch/SendControl.h"

namespace dresk {

// A program that ends on SIGTERM calls stopNow() from its handler, where only lock-free
// atomics may be touched.
static_assert(std::atomic<bool>::is_always_lock_free);

SendControl::SendControl(Duration graceBeforeTerm, Duration graceBeforeKill,
                         const Clock& clock) noexcept
    : graceBeforeTerm_(graceBeforeTerm), graceBeforeKill_(graceBeforeKill), clock_(clock) {}

void SendControl::cancel() noexcept {
    cancelled_.store(true);
}

void SendControl::stopNow() noexcept {
    // Set first, so that whoever sees cancelled() also sees why.
    stoppingNow_.store(true);
    cancelled_.store(true);
}

bool SendControl::cancelled() const noexcept {
    return cancelled_.load();
}

bool SendControl::stoppingNow() const noexcept {
    return stoppingNow_.load();
}

} // namespace dresk
