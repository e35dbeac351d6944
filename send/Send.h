#pragma once

#include "hatch/SendControl.h"
#include "send/SendHooks.h"
#include "send/SendPlan.h"
#include "send/SendReport.h"

namespace dresk {

// One send, the same for every front end, in these steps:
// 1. Prepare: the typed description is converted to the "ANSI" code page and every file's
//    command is composed. A description or a path that cannot be written in its code page,
//    or a file that is not a regular file, refuses the whole send (a file's refusal gets its
//    journal line); nothing runs.
// 2. Check: each file's size and CRC-32 and, when asked, its own description. With the
//    guard on, the journal's earlier sends of the same files into the same echo are looked
//    up, and question decides: send them again, leave them out, or send nothing.
// 3. Run: the processor once per file, one after the other; once control is cancelled no
//    further file starts, and the run under way is stopped as control says.
// 4. Delete, when asked, exactly the files whose own run started and exited with status 0
//    without being stopped; only after every run.
// 5. Journal: a line for every file that was to run, with its outcome and the reason.
// Meant for a worker thread; control is what another thread uses to stop it. Cancelled
// before the first run, the send ends Cancelled with nothing run and nothing written.
SendReport performSend(const SendPlan& plan, SendQuestion& question, SendObserver& observer,
                       const SendControl& control);

// What performSend would do with plan, short of doing it: steps 1 and 2 as there, with the
// same refusals and the same question about earlier sends, then every file's command, which
// each file that would run holds in argv. Nothing runs, nothing is deleted, no journal line
// is written. A send that would run ends Ran with its files' outcomes still NotRun (Skipped
// for those left out); a refused or abandoned one ends as performSend's would.
SendReport rehearseSend(const SendPlan& plan, SendQuestion& question, SendObserver& observer,
                        const SendControl& control);

} // namespace dresk
