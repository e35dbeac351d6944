#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "journal/SendHistory.h"

namespace dresk {

// A file about to be sent.
struct GuardTarget {
    std::string path;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// A target that went into the same echo before, or may have.
struct EarlierSend {
    std::size_t target = 0; // its index in the targets
    std::string when;       // the time of the latest such send, or of the run of unknown fate
    std::string path;       // the path the file was sent from then
    // The latest was a run whose fate is unknown: a started line that no outcome line answers
    // (see RunPairing). The file may have gone, or not.
    bool unknown = false;
};

// The targets that were sent into echo before: a `sent` entry of the journal, or a started
// entry no outcome answers, has the same echo (ASCII letters compared without regard to
// case, as echo names are), the same file name (the last path component; ASCII letters
// without regard to case, since the same file often travels as FILE.ZIP and file.zip, other
// bytes exactly), the same size and the same CRC-32. Entries of any other outcome never
// count. For each such target, in target order, the latest of those entries: the one
// written last.
std::vector<EarlierSend> findEarlierSends(const SendHistory& history, std::string_view echo,
                                          const std::vector<GuardTarget>& targets);

} // namespace dresk
