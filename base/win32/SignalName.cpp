#include "base/SignalName.h"

#include <csignal>

namespace dresk {

std::string signalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "Interrupt";
    case SIGILL:
        return "Illegal instruction";
    case SIGFPE:
        return "Floating point exception";
    case SIGSEGV:
        return "Segmentation fault";
    case SIGTERM:
        return "Terminated";
    case SIGABRT:
        return "Aborted";
    default:
        return "signal " + std::to_string(signal);
    }
}

} // namespace dresk
