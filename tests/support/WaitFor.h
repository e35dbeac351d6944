#pragma once

#include <chrono>
#include <thread>

namespace dresk::test {

// Waits up to a minute for condition, looking every few milliseconds; false when it never held.
template <typename Condition> bool waitFor(Condition condition) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace dresk::test
