#include "cli/Interruption.h"

#include "base/Console.h"

#include <atomic>

namespace dresk {

namespace {

std::atomic<SendControl*> control_{nullptr};
std::atomic<int> signal_{0};

static_assert(std::atomic<SendControl*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int number) {
    int none = 0;
    signal_.compare_exchange_strong(none, number);
    if (SendControl* control = control_.load())
        control->stopNow();
}

} // namespace

void handleStopSignals(void (*handler)(int)) {
    handleStopRequests(handler);
}

void Interruption::install(SendControl& control) {
    control_.store(&control);
    // Reads and writes go on where the signal found them; the runner's poll comes back with
    // EINTR and looks at the control at once.
    handleStopSignals(onSignal);
}

int Interruption::signal() {
    return signal_.load();
}

} // namespace dresk
