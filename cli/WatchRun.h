#pragma once

#include "cli/HatchOptions.h"

namespace dresk {

// dresk-hatch --watch: hatches what arrives in the folders of the [watch.NAME] sections of
// the profile's dresk.ini until SIGTERM or SIGINT (which stop the run under way as the window
// stops it when it quits), reading the rules again on SIGHUP. One line per event goes to
// standard error. Returns the exit status: 0 once stopped by a signal; 2 when the profile or
// a rule cannot be followed, before anything is watched; 1 when the folders could not be
// watched.
int runWatch(const HatchOptions& options);

} // namespace dresk
