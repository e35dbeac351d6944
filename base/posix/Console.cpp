/*
 * Passes arguments through unchanged, leaves the two console mode switches empty, and installs one
 * handler for three signals whose numbers are checked at compile time.
 */
#include "base/Console.h"

#include <csignal>
#include <initializer_list>
#include <unistd.h>

namespace dresk {

static_assert(SIGINT == kInterruptRequest && SIGTERM == kTerminateRequest &&
              SIGHUP == kReloadRequest);

std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void useUtf8Console() {}

void useBinaryMode(int) {}

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

void handleStopRequests(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Blocked calls such as read resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

} // namespace dresk
