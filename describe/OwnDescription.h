#pragma once

#include "describe/DescriptionSource.h"
#include "describe/IsolatedArchiveScan.h"
#include "describe/DescriptionText.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

namespace dresk {

// At most this much of a FILES.BBS or DESCRIPT.ION is read; a line cut by the bound is left
// out rather than taken half.
inline constexpr std::size_t kDescriptionListLimit = 4 * 1024 * 1024;

// A description a file carries, as found and as the description field gets it.
struct OwnDescription {
    // The one short line (descriptionLine), UTF-8. Never empty in DescribeResult::description;
    // empty in DescribeResult::shown when that source was all art.
    std::string text;
    DescriptionSource source;
    // The bytes as found: the archive entry (at most kDescriptionEntryLimit), or the list
    // entry's lines joined by '\n' (without the name, the columns and the continuation marks).
    std::string raw;
    // What raw was read in ("UTF-8", "CP437", "CP866", ...: decodeDescriptionText), for a
    // caption.
    std::string codePage;
    // raw in UTF-8 up to its Ctrl-Z, colour codes and art kept, to be shown as drawn;
    // plainDescriptionText takes the codes out.
    std::string decoded;
};

struct DescribeResult {
    // The first source that gives a line.
    std::optional<OwnDescription> description;
    // The first source that holds anything to see, to be shown as its author drew it: the same
    // source as description, or one before it whose text was all art (its line is empty).
    std::optional<OwnDescription> shown;
    // The file is an archive by its content or its name (.zip, .rar, .7z, .tar.gz, ...), but
    // could not be read as one: corrupt, truncated, or not the archive its name says; or its
    // look-up was ended at a bound (see scanArchiveIsolated).
    bool damagedArchive = false;
    // The lookup stopped because *cancel became true; nothing else in the result counts.
    bool cancelled = false;
};

// The description a file carries itself, in this order: FILE_ID.DIZ, then DESC.SDI, at the
// root of the file as an archive; the file's entry in FILES.BBS in its directory; its entry
// in DESCRIPT.ION there. A source whose text is all art, or empty, gives no line and the
// look-up goes on to the next. The list files' names are matched without regard to case.
// Texts are decoded by decodeDescriptionText from codePage (an iconv name, `[codepages] diz=`)
// and made one line of at most maxLength characters by descriptionLine (0: no limit).
// The archive is read by archiveHelper in a process of its own, within its bounds.
// filePath: the file's path in the file system's bytes. cancel, when given, is looked at
// between reads and while the helper runs; a worker sets it when the result is no longer
// wanted.
DescribeResult findOwnDescription(const std::string& filePath, const std::string& codePage,
                                  const ArchiveHelper& archiveHelper,
                                  const std::atomic<bool>* cancel = nullptr,
                                  std::size_t maxLength = kDefaultDescriptionLength);

} // namespace dresk
