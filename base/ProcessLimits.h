#pragma once

#include <cstdint>

namespace dresk {

// Bounds a process sets on itself before it reads what it must not trust.
struct ProcessLimits {
    unsigned cpuSeconds = 0;       // processor time; the process is ended at the bound
    std::uint64_t memoryBytes = 0; // address space (POSIX) or committed memory (Windows)
    // No file is written, no core dumped, and no program started (where the system can refuse
    // these to a process).
    bool noWritesOrChildren = true;
};

// Lowers this process's bounds to limits; a bound already lower stays. False when one could not
// be set. Under AddressSanitizer, which reserves terabytes of address space for itself, the
// memory bound is left out.
bool limitThisProcess(const ProcessLimits& limits);

} // namespace dresk
