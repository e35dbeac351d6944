#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "journal/JournalEntry.h"

namespace dresk {

// One entry of a SendHistory; its texts point into the history and live as long as it does.
struct JournalRecord {
    std::string_view when;
    Outcome outcome = Outcome::Sent;
    std::string_view reason;
    std::string_view echo;
    std::string_view path;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    bool deleted = false;
    std::string_view description;

    JournalEntry toEntry() const;
};

// The journal as read: every entry in the order the lines were written, the texts of all of
// them packed in one buffer. Lines that are not ours (foreign) or not whole records
// (corrupt: a damaged line, an unfinished last line, one longer than kJournalMaxLine) are
// skipped and counted. Once read, a history is never changed, so any thread may look at it.
class SendHistory {
public:
    // Reads the journal at path. A journal that does not exist yet is empty, without error.
    // A read that fails or is cancelled (cancel checked between blocks of 1 MiB) keeps the
    // entries read so far and says so in error() or cancelled(). Safe on any thread.
    static SendHistory read(const std::string& path, const std::atomic<bool>* cancel = nullptr);
    // The same for the text of a journal in memory.
    static SendHistory parse(std::string_view text);

    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    // Oldest first, in the order the lines stand in the file.
    JournalRecord operator[](std::size_t i) const;
    // Newest first: newest(0) is the last line written.
    JournalRecord newest(std::size_t i) const { return (*this)[size() - 1 - i]; }

    std::size_t foreignLines() const { return foreign_; }
    std::size_t corruptLines() const { return corrupt_; }
    std::size_t skippedLines() const { return foreign_ + corrupt_; }

    int error() const { return error_; } // errno of an open or read that failed, else 0
    bool cancelled() const { return cancelled_; }

private:
    struct Slot {
        std::uint64_t offset; // of the entry's first text in texts_
        std::uint64_t size;
        std::uint32_t lengths[5]; // when, reason, echo, path, description
        std::uint32_t crc;
        Outcome outcome;
        bool deleted;
    };

    void addLine(std::string_view line); // without its line feed

    std::string texts_;
    std::vector<Slot> slots_;
    std::size_t foreign_ = 0;
    std::size_t corrupt_ = 0;
    int error_ = 0;
    bool cancelled_ = false;
};

} // namespace dresk
