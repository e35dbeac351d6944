#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dresk {

// Bounds for reading archives that come from strangers.
// At most this much of a description entry is read, however large the entry claims to be.
inline constexpr std::size_t kDescriptionEntryLimit = 64 * 1024;
// Headers looked at before giving up on finding a description.
inline constexpr int kArchiveHeaderLimit = 10000;
// Bytes read from the archive file, and bytes decompressed out of a compressed stream
// (a .tar.gz), before giving up: skipping a huge entry costs no more than this.
inline constexpr std::int64_t kArchiveReadLimit = 64 * 1024 * 1024;

enum class ArchiveOutcome {
    NotArchive, // no archive format knows the file
    Read,       // read up to FILE_ID.DIZ or to the end
    Damaged,    // a known format, but corrupt, truncated or not readable as one
    Encrypted,  // the archive's headers are encrypted
    OverLimit,  // stopped at one of the bounds above
    Cancelled,  // stopped because the caller asked
    // Only from a look-up in the helper process (scanArchiveIsolated):
    TimedOut,     // the helper was ended at the time bound
    HelperFailed, // the helper did not answer: it could not start, crashed, or ran out of
                  // its memory or processor time
};

// The raw bytes of the description entries found at an archive's root (each at most
// kDescriptionEntryLimit); an encrypted entry counts as absent.
struct ArchiveScan {
    ArchiveOutcome outcome = ArchiveOutcome::NotArchive;
    std::optional<std::string> fileIdDiz;
    std::optional<std::string> descSdi;
};

// Looks for FILE_ID.DIZ and DESC.SDI at the root of an archive in one of the formats file
// echoes carry: zip, RAR (4 and 5), 7z, LHA/LZH, CAB, tar and cpio (plain or compressed with
// gzip, bzip2, xz, lzma or zstd), and ARJ (names without regard to case; an entry in a folder does
// not count), extracting nothing to disk. The scan stops at the first FILE_ID.DIZ, at the end of
// the archive, at damage, at a bound, or when *cancel becomes true (looked at before every read).
// fd: an open regular file, read with pread from its start; it stays open.
ArchiveScan scanArchiveFile(int fd, const std::atomic<bool>* cancel = nullptr);
// The same over an archive held in memory.
ArchiveScan scanArchiveBytes(std::string_view bytes, const std::atomic<bool>* cancel = nullptr);

} // namespace dresk
