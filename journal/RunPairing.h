#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "journal/SendHistory.h"

namespace dresk {

// Which run of the processor a line of the journal speaks of: its echo and path, as their
// bytes were written, and the file's size and CRC-32. A started line and the outcome line
// that answers it always share these.
struct RunKey {
    std::string_view echo;
    std::string_view path;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;

    static RunKey of(const JournalRecord& record) {
        return {record.echo, record.path, record.size, record.crc};
    }
    bool operator==(const RunKey&) const = default;
};

struct RunKeyHash {
    std::size_t operator()(const RunKey& key) const noexcept;
};

// Whether a line of this outcome answers a started line: every outcome of a run does. A file
// refused before any run never had a started line, and a started line answers nothing.
constexpr bool answersAStart(Outcome outcome) {
    return outcome != Outcome::Started && outcome != Outcome::Refused;
}

// Pairs the started lines of a journal with the outcome lines that answer them, the journal
// read from its newest entry to its oldest: each outcome line is held for its run, and each
// started line takes one held for the same run. A started line that finds none is
// unresolved: no outcome followed it, so its run's fate is unknown. (Read from the oldest
// entry on, an outcome line answers the latest started line of its run not yet answered;
// both ways leave the same started lines unresolved.)
//
// The texts of the records fed must outlive the pairing.
class RunPairing {
public:
    // Takes the next entry, newest first; true when it is a started line that no outcome
    // line after it answers.
    bool unresolved(const JournalRecord& record);

private:
    std::unordered_map<RunKey, std::size_t, RunKeyHash> held_; // outcomes not yet paired
};

// The indices (oldest first, as history[i] counts) of the started lines no outcome line
// answers, in ascending order.
std::vector<std::size_t> unresolvedStarts(const SendHistory& history);

} // namespace dresk
