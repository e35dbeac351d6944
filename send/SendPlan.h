#pragma once

#include "describe/DescriptionText.h"
#include "describe/IsolatedArchiveScan.h"
#include "hatch/SendControl.h"
#include "journal/JournalIndex.h"
#include "text/CodePages.h"

#include <string>
#include <vector>

namespace dresk {

// Everything one send needs, as a front end (the window, the command line, a watched folder)
// decided it. Paths are bytes as the file system spells them.
struct SendPlan {
    // The files to hatch, in the order they go.
    std::vector<std::string> files;
    // The echo, in the bytes of the Olvane configuration.
    std::string echo;
    // The description as typed, in UTF-8; the send converts it to the "ANSI" code page and
    // refuses to start when that cannot hold it.
    std::string typedDescription;

    bool deleteAfterSend = false;
    // Each file gets the description it carries itself (FILE_ID.DIZ and the like), one line
    // of at most descriptionLength characters (0: no limit); the typed one only goes to files
    // that have none.
    bool ownDescriptions = false;
    std::size_t descriptionLength = kDefaultDescriptionLength;
    // Look in the journal for files that went into the same echo before, and ask.
    bool guard = true;

    std::string processorPath;
    std::string configPath;
    CodePages pages = CodePages::create({}, {});
    // Where the processor runs: the directory shown in the window, or the one a command was
    // started in.
    std::string workingDirectory;
    // The journal (dresk.log); every outcome gets its line there, and every run a started
    // line before it.
    std::string journalPath;
    // Where the guard looks for earlier sends: without an index, the journal read whole for
    // this send; with one, the index brought up to date, for a front end that sends file after
    // file for hours. The index is the caller's and used by this send's thread only.
    JournalIndex* journalIndex = nullptr;
    // A run starts only once its started line is written and synced. Off, a journal that
    // cannot be written never stops a send (the window, a command typed by hand); on, for
    // what runs unattended: a run the journal does not know of could be sent again after a
    // crash.
    bool requireJournal = false;
    // What reads archives for the files' own descriptions (Profile::sendDefaults gives the
    // running program's helper); without one, archives give no description.
    ArchiveHelper archiveHelper;

    SendControl::Duration graceBeforeTerm = SendControl::kGraceBeforeTerm;
    SendControl::Duration graceBeforeKill = SendControl::kGraceBeforeKill;
};

} // namespace dresk
