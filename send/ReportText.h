#pragma once

#include "send/SendReport.h"

#include <string>
#include <string_view>

namespace dresk {

// A send's report in short English: the words of the journal, dresk-hatch and the watcher,
// which read the same in any language. Each says what the report holds, and works nothing out
// that the report does not say.

// Why a file came to its outcome: empty for a file sent, and for one a rehearsal would run.
// quitting: the program was ending, so a run stopped by us counts as stopped rather than
// cancelled.
std::string fileReason(const FileReport& file, const SendReport& report, bool quitting);

// Why a send was refused before any run.
std::string refusalReason(const SendRefusal& refusal);

// What the journal holds of a file's earlier send into echo (as it is to be shown).
std::string earlierReason(const EarlierFile& earlier, std::string_view echo);

} // namespace dresk
