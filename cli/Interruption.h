#pragma once

#include "hatch/SendControl.h"

namespace dresk {

// SIGINT, SIGTERM and SIGHUP while dresk-hatch runs: the first of them stops the send as the
// window stops it when it is told to quit (control.stopNow(): no further file starts, the
// processor at work gets SIGTERM at once and SIGKILL later, nothing unsent is deleted), and
// the program ends with 128 + its number once the send is over. The handler only sets
// lock-free atomics.
// Has handler called for SIGINT, SIGTERM and SIGHUP, interrupted system calls restarted (a
// poll still comes back with EINTR). handler may only do what a signal handler may.
void handleStopSignals(void (*handler)(int));

class Interruption {
public:
    // Installs the handlers for control, which must outlive the program's send.
    static void install(SendControl& control);
    // The number of the first signal that came, 0 while none has.
    static int signal();
};

} // namespace dresk
