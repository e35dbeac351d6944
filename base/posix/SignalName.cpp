/*
 * Describes a signal in words, falling back to its number.
 */
#include "base/SignalName.h"

#include <cstring>

namespace dresk {

std::string signalName(int signal) {
    const char* name = ::strsignal(signal);
    return name != nullptr ? name : "signal " + std::to_string(signal);
}

} // namespace dresk
