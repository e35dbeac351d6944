#pragma once

#include "describe/ArchiveDescription.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace dresk {

// The bounds of one archive look-up, whatever the archive readers do: the time it may take
// by the wall clock, the processor time and the memory (address space) of the helper that
// reads the archive.
inline constexpr std::chrono::milliseconds kArchiveTimeLimit{5000};
inline constexpr unsigned kArchiveCpuSeconds = 5;
inline constexpr std::uint64_t kArchiveMemoryLimit = 256 * 1024 * 1024;

// The program that reads archives for dresk (dresk-describe), and how long a look-up may
// take by the wall clock.
struct ArchiveHelper {
    std::string path;
    std::chrono::milliseconds timeLimit = kArchiveTimeLimit;
};

// The helper of the running program: dresk-describe beside its executable, else in
// ../libexec/dresk/ from there (an installation), else where the build tree makes it.
// Empty when there is none.
std::string findArchiveHelper();

// What a look-up in the helper cost.
struct HelperUsage {
    // The helper's largest resident set (ru_maxrss), 0 when it did not start. Where the C
    // library's posix_spawn copies our process first (it does under AddressSanitizer) rather
    // than share it until the helper's program is loaded, the kernel counts our resident set
    // of that moment too: then this is an upper bound.
    long peakMemoryKiB = 0;
};

struct IsolatedScan {
    ArchiveScan scan;
    HelperUsage usage;
};

// scanArchiveFile, done by the helper in a process of its own under the bounds above: it
// ends after helper.timeLimit at the latest (outcome TimedOut), or within 50 ms of *cancel
// becoming true (Cancelled). A helper that could not start, crashed, ran out of memory or
// processor time, or answered nonsense gives HelperFailed. Whatever the outcome, the helper
// has ended and been waited for when this returns. fd: an open regular file; the helper
// reads a copy of the descriptor and fd stays open. Safe on any thread.
IsolatedScan scanArchiveIsolated(int fd, const ArchiveHelper& helper,
                                 const std::atomic<bool>* cancel = nullptr);

} // namespace dresk
