#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/FileDescriptor.h"
#include "base/FileSystem.h"
#include "journal/DuplicateGuard.h"

namespace dresk {

// What the guard needs of the journal, for a program that sends file after file for hours
// (the watched folders): each look reads only the lines written since the last one, where
// SendHistory reads the whole journal every time. It answers as findEarlierSends answers on
// the whole journal read at that moment.
//
// It keeps, for every file that went into an echo (by the guard's key: echo and file name
// without regard to ASCII case, size, CRC-32), where the latest such `sent` line stands in the
// journal, and the started lines no outcome line has answered yet; the times and paths it
// reports are read back from those lines. Lines are read from the oldest on, so an outcome line
// answers the latest started line of its run not yet answered (see RunPairing).
//
// One index is used by one thread at a time.
class JournalIndex {
public:
    explicit JournalIndex(std::string path) : path_(std::move(path)) {}

    // Reads what was appended to the journal since the last call: on the first call, or when
    // the path names another file now (moved away, deleted) or the file got shorter, the
    // whole journal anew. A line not yet finished is left for the next call. 0, or the errno
    // of an open or read that failed (the index then holds what it held, and reads again
    // from there next time); a journal that does not exist is empty, without error.
    int refresh(const std::atomic<bool>* cancel = nullptr);

    // findEarlierSends for the journal as read by the last refresh().
    std::vector<EarlierSend> findEarlierSends(std::string_view echo,
                                              const std::vector<GuardTarget>& targets) const;

    // The records read so far, for the tests and the benchmarks.
    std::size_t records() const { return records_; }

private:
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};

    // A started line not yet answered, and the echo and path of its run, exactly.
    struct OpenStart {
        std::uint64_t offset;
        std::string run;
    };
    // Everything known of one file of the guard's key.
    struct Entry {
        std::uint64_t sent = kNone;  // offset of the latest `sent` line
        std::vector<OpenStart> open; // oldest first
    };

    void reset();
    void addLine(std::string_view line, std::uint64_t offset);
    // The line that starts at offset, parsed; empty texts when it cannot be read back.
    EarlierSend readBack(std::uint64_t offset) const;

    std::string path_;
    FileDescriptor fd_;
    FileIdentity identity_;    // of the file fd_ is open on
    std::uint64_t offset_ = 0; // where the next unread line starts
    bool overlong_ = false;    // the line at offset_ is too long and is being passed over
    std::size_t records_ = 0;
    std::unordered_map<std::string, Entry> entries_;
    std::string texts_;             // scratch for parsing
    std::unique_ptr<char[]> block_; // for reading, made on first need
};

} // namespace dresk
