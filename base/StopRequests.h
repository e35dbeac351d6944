#pragma once

#include <functional>
#include <memory>

namespace dresk {

// Requests from outside that the program stop: SIGTERM (the session ends, a service manager
// stops us) and SIGINT; on Windows Ctrl+C, Ctrl+Break and the closing of the console the
// program was started from (a window's own close and the end of the session reach it through
// the toolkit). Each one calls onStop on a thread of its own, never in a signal handler, so
// onStop may do anything that is safe from another thread. One object at a time listens;
// while none does, a request is kept and handed to the next one made.
class StopRequests {
public:
    explicit StopRequests(std::function<void()> onStop);
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

private:
    struct Listener;
    std::unique_ptr<Listener> listener_;
};

} // namespace dresk
