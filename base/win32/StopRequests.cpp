#include "base/StopRequests.h"

#include <mutex>
#include <thread>
#include <utility>

#include <windows.h>

namespace dresk {

namespace {

// The listener now, and a request that came while there was none. The system calls the
// handler on a thread it makes for it, so onStop runs there.
std::mutex listenerMutex;
std::function<void()>* currentListener = nullptr;
bool requestKept = false;

BOOL WINAPI onConsoleControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    std::function<void()> onStop;
    {
        const std::lock_guard lock(listenerMutex);
        if (currentListener == nullptr) {
            requestKept = true;
            return TRUE;
        }
        onStop = *currentListener;
    }
    onStop();
    return TRUE;
}

} // namespace

struct StopRequests::Listener {
    std::function<void()> onStop;
};

StopRequests::StopRequests(std::function<void()> onStop)
    : listener_(std::make_unique<Listener>(Listener{std::move(onStop)})) {
    static const bool installed = ::SetConsoleCtrlHandler(onConsoleControl, TRUE) != 0;
    (void)installed;
    bool kept = false;
    {
        const std::lock_guard lock(listenerMutex);
        currentListener = &listener_->onStop;
        kept = std::exchange(requestKept, false);
    }
    if (kept) // on a thread of its own, as the handler would have called it
        std::thread(listener_->onStop).join();
}

StopRequests::~StopRequests() {
    const std::lock_guard lock(listenerMutex);
    if (currentListener == &listener_->onStop)
        currentListener = nullptr;
}

} // namespace dresk
