#pragma once

#include "describe/DescriptionSource.h"
#include "describe/IsolatedArchiveScan.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

namespace dresk {

// At most this much of a FILES.BBS or DESCRIPT.ION is read; a line cut by the bound is left
// out rather than taken half.
inline constexpr std::size_t kDescriptionListLimit = 4 * 1024 * 1024;

struct OwnDescription {
    std::string text; // one line of UTF-8, never empty
    DescriptionSource source;
};

struct DescribeResult {
    std::optional<OwnDescription> description;
    // The file is an archive by its content or its name (.zip, .rar, .7z, .tar.gz, ...), but
    // could not be read as one: corrupt, truncated, or not the archive its name says; or its
    // look-up was ended at a bound (see scanArchiveIsolated).
    bool damagedArchive = false;
    // The lookup stopped because *cancel became true; nothing else in the result counts.
    bool cancelled = false;
};

// The description a file carries itself, in this order: FILE_ID.DIZ, then DESC.SDI, at the
// root of the file as an archive; the file's entry in FILES.BBS in its directory; its entry
// in DESCRIPT.ION there. A source whose text cleans to nothing does not count. The list
// files' names are matched without regard to case. Texts are decoded from codePage (an
// iconv name) and cleaned by cleanDescriptionText.
// The archive is read by archiveHelper in a process of its own, within its bounds.
// filePath: the file's path in the file system's bytes. cancel, when given, is looked at
// between reads and while the helper runs; a worker sets it when the result is no longer
// wanted.
DescribeResult findOwnDescription(const std::string& filePath, const std::string& codePage,
                                  const ArchiveHelper& archiveHelper,
                                  const std::atomic<bool>* cancel = nullptr);

} // namespace dresk
