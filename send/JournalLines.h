#pragma once

#include "journal/JournalEntry.h"
#include "send/SendReport.h"

#include <string>

namespace dresk {

// The journal's line for a file that was to run: its outcome and, for any other than sent,
// the reason (a refused file's reason is refusalReason's, which the caller sets). Reasons are short
// and in English, as the outcome keywords are, so that the journal reads the same in any language.
// quitting: the program was ending, so a run stopped by us counts as stopped rather than cancelled.
JournalEntry journalEntryFor(const FileReport& file, const std::string& echo, bool quitting);

// The started line written just before a file's run.
JournalEntry startedEntryFor(const FileReport& file, const std::string& echo);

// The reason written for a file refused before any run.
std::string refusalReason(const SendRefusal& refusal);

} // namespace dresk
