/*
 * Fits the program to the Windows console: its arguments, binary streams, UTF-8 output, terminal
 * detection and requests to stop. handleStopRequests keeps the program's handler in an atomic, and
 * onConsoleEvent turns console events into calls of it.
 */
#include "base/Console.h"

#include <atomic>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include "base/win32/Wide.h"

namespace dresk {

namespace {

// Atomic because Windows calls onConsoleEvent on a thread of its own while the program's threads
// run.
std::atomic<void (*)(int)> stopHandler{nullptr};

BOOL WINAPI onConsoleEvent(DWORD event) {
    void (*handler)(int) = stopHandler.load();
    // FALSE hands the event on to the next handler, in the end to Windows' default, which ends the
    // process.
    if (handler == nullptr)
        return FALSE;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        handler(kInterruptRequest);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // Windows ends the process when this returns (after a grace for the close event):
        // the send has been told to stop, and what it wrote so far is on the disk.
        handler(kTerminateRequest);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

std::vector<std::string> programArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (words == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        arguments.push_back(win32::narrow(words[i]));
    ::LocalFree(words);
    return arguments;
}

void useBinaryMode(int fd) { ::_setmode(fd, _O_BINARY); }

void useUtf8Console() {
    ::SetConsoleOutputCP(CP_UTF8);
}

bool isTerminal(int fd) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    DWORD mode = 0;
    // GetConsoleMode fails for files and pipes, which makes it the test for a console.
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
        return false;
    // Turns escape sequences on where they are off; a console that refuses them does not count as
    // a terminal.
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void handleStopRequests(void (*handler)(int)) {
    // Stored before registering, so that the first event already finds it.
    stopHandler.store(handler);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

} // namespace dresk
