#include "base/StopRequests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace dresk::test {
namespace {

// Counts the requests and notes the threads they came on.
struct Requests {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    std::thread::id lastThread;

    std::function<void()> callback() {
        return [this] {
            const std::lock_guard lock(mutex);
            ++count;
            lastThread = std::this_thread::get_id();
            changed.notify_all();
        };
    }
    // Whether count reaches at least n; the deadline only ends a test that would hang.
    bool reach(int n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return count >= n; });
    }
};

TEST(StopRequests, SigtermAndSigintCallOnStopOnAThreadOfItsOwn) {
    Requests requests;
    const StopRequests listening(requests.callback());
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const int before = [&] {
            const std::lock_guard lock(requests.mutex);
            return requests.count;
        }();
        ASSERT_EQ(std::raise(signal), 0);
        ASSERT_TRUE(requests.reach(before + 1));
        const std::lock_guard lock(requests.mutex);
        EXPECT_NE(requests.lastThread, std::this_thread::get_id());
    }
}

TEST(StopRequests, ARequestWhileNobodyListensGoesToTheNextListener) {
    Requests first;
    { const StopRequests listening(first.callback()); }
    ASSERT_EQ(std::raise(SIGTERM), 0); // the process is not ended by it
    Requests second;
    const StopRequests listening(second.callback());
    EXPECT_TRUE(second.reach(1));
    const std::lock_guard lock(first.mutex);
    EXPECT_EQ(first.count, 0);
}

} // namespace
} // namespace dresk::test
