#pragma once

#include "journal/JournalEntry.h"
#include "send/SendReport.h"

#include <string>

namespace dresk {

// The journal's line for a file of report that was to run: its outcome and, for any other
// than sent, the reason (fileReason's: short, and in English as the outcome keywords are, so
// that the journal reads the same in any language).
JournalEntry journalEntryFor(const FileReport& file, const SendReport& report,
                             const std::string& echo, bool quitting);

// The started line written just before a file's run.
JournalEntry startedEntryFor(const FileReport& file, const std::string& echo);

} // namespace dresk
