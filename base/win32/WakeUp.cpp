#include "base/WakeUp.h"

#include "base/win32/Wide.h"

#include <windows.h>

namespace dresk {

namespace {

HANDLE handleOf(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

} // namespace

WakeUp::WakeUp() {
    // Auto-reset: the wait that ends for it takes it, as reading the pipe does elsewhere.
    const HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (event == nullptr) {
        error_ = win32::errnoFromLastError();
        return;
    }
    waitable_ = reinterpret_cast<std::intptr_t>(event);
    signal_ = waitable_;
}

WakeUp::~WakeUp() {
    if (waitable_ != -1)
        ::CloseHandle(handleOf(waitable_));
}

void WakeUp::wake() noexcept {
    // A console control handler runs on a thread of its own: SetEvent is safe there.
    if (signal_ != -1)
        ::SetEvent(handleOf(signal_));
}

void WakeUp::clear() noexcept {
    if (waitable_ != -1)
        ::WaitForSingleObject(handleOf(waitable_), 0);
}

} // namespace dresk
