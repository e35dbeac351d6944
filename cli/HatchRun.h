#pragma once

#include "cli/HatchOptions.h"
#include "hatch/SendControl.h"

namespace dresk {

// The exit statuses of dresk-hatch.
namespace exitstatus {
inline constexpr int kSent = 0;        // every file was sent (or there was nothing to send)
inline constexpr int kFailed = 1;      // at least one run failed; the others were sent
inline constexpr int kUsage = 2;       // a usage or configuration error; nothing ran
inline constexpr int kHeldBack = 3;    // files sent into the echo before; nothing ran
inline constexpr int kSignalled = 128; // plus the signal's number
} // namespace exitstatus

// Does what options ask: the send (or its rehearsal) through the core's send with the profile
// of options.profileDirectory, or the list of echoes. Writes its results to standard output
// and its messages to standard error; control is what a signal handler stops the send with.
// Returns the exit status; after a signal the caller returns kSignalled plus its number
// instead, whatever the send did.
int runHatch(const HatchOptions& options, SendControl& control);

} // namespace dresk
