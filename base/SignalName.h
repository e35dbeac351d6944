#pragma once

#include <string>

namespace dresk {

// What the system calls signal number signal, in its own words ("Terminated"), for a message
// that a program was ended by it. On Windows a program is not ended by signals; the few the C
// library knows get their names.
std::string signalName(int signal);

} // namespace dresk
