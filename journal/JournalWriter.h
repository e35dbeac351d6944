#pragma once

#include <string>

#include "journal/FileDescriptor.h"
#include "journal/JournalEntry.h"

namespace dresk {

// Appends lines to the journal. Each line goes out in one write() on a descriptor opened
// with O_APPEND, so that two dresk instances sharing a profile never interleave their lines;
// nothing already in the file is ever rewritten. Errors come back as errno values, never as
// exceptions, so that a journal that cannot be written never stops a send.
//
// One writer is used by one thread at a time (the send's worker).
class JournalWriter {
public:
    // Opens (creating, mode 0644 before the umask) the journal at path for appending.
    // 0, or the errno of the failure; a writer opened before is closed first.
    int open(const std::string& path) noexcept;
    bool isOpen() const { return fd_.valid(); }
    void close() noexcept { fd_.reset(); }

    // Writes entry as one line; an entry without a time is stamped with the current local
    // time. 0 or an errno: EBADF when not open, EINVAL for a time not of journalTime's
    // shape, EMSGSIZE for a line longer than kJournalMaxLine (nothing is written then), and
    // ENOSPC for a write that stopped short. The piece of line a short write leaves is ended
    // before this writer's next line, so that only the broken line is lost.
    int append(const JournalEntry& entry) noexcept;

    // Flushes what was written to the disk (fsync); called when a send ends. 0 or an errno.
    int sync() noexcept;

private:
    FileDescriptor fd_;
    bool brokenLine_ = false; // a short write left a line without its line feed
};

} // namespace dresk
