#include "base/Console.h"

#include <csignal>
#include <initializer_list>
#include <unistd.h>

namespace dresk {

static_assert(SIGINT == kInterruptRequest && SIGTERM == kTerminateRequest &&
              SIGHUP == kReloadRequest);

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

void handleStopRequests(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

} // namespace dresk
