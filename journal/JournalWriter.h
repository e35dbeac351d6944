#pragma once

#include <string>

#include "base/FileDescriptor.h"
#include "base/FileSystem.h"
#include "journal/JournalEntry.h"

namespace dresk {

// Appends lines to the journal. Each line goes out in one write() on a descriptor opened
// with O_APPEND, so that two dresk instances sharing a profile never interleave their lines;
// nothing already in the file is ever rewritten. Errors come back as errno values, never as
// exceptions, so that a journal that cannot be written never stops a send.
//
// The writer follows the path, not the file: a journal moved away or deleted while dresk
// runs (rotated, say) is created anew at the next line instead of taking lines nobody sees.
//
// Before each line it looks at the journal's last byte. A journal that ends in a piece of a
// line (its writer was killed half-way, or the disk was full) gets a line feed in front of
// the new line, in the same write(), so that the piece stays one damaged line of its own and
// no line written after it is lost. Writers hold the journal's advisory lock from that look to the
// end of their write, so that a line another dresk is writing at that moment is not taken for such
// a piece.
//
// One writer is used by one thread at a time (the send's worker).
class JournalWriter {
public:
    // Opens (creating, mode 0644 before the umask) the journal at path for appending.
    // 0, or the errno of the failure; a writer opened before is closed first.
    int open(const std::string& path) noexcept;
    bool isOpen() const { return fd_.valid(); }
    void close() noexcept;

    // Writes entry as one line; an entry without a time is stamped with the current local
    // time. 0 or an errno: EBADF when not open, EINVAL for a time not of journalTime's
    // shape, EMSGSIZE for a line longer than kJournalMaxLine (nothing is written then), and
    // ENOSPC for a write that stopped short. The piece of line a short write leaves is ended
    // before the next line, so that only the broken line is lost.
    int append(const JournalEntry& entry) noexcept;

    // Flushes what was written to the disk (its data only: the lines and the file's length,
    // which is all a reader needs); called before each run, so that its started line outlives a
    // crash. 0 or an errno.
    int sync() noexcept;

private:
    // Opens path_ in place of the file open now; on failure nothing changes.
    int openPath() noexcept;
    // Opens path_ anew when it no longer names the file open now.
    int followPath() noexcept;
    // Whether the journal ends in a piece of a line, without its line feed.
    bool endsInPieceOfLine() noexcept;

    std::string path_;
    FileDescriptor fd_;
    FileIdentity identity_;   // of the file fd_ is open on
    bool readable_ = false;   // fd_ may be read: the journal's end can be looked at
    bool brokenLine_ = false; // a short write of ours left a line without its line feed
};

} // namespace dresk
