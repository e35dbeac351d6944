#include "describe/OwnDescription.h"

#include "base/Ascii.h"
#include "base/FileDescriptor.h"
#include "base/FileSystem.h"
#include "base/Io.h"
#include "base/Paths.h"
#include "describe/DescriptionLists.h"
#include "describe/DescriptionText.h"
#include "describe/NameMatch.h"
#include "text/CodePages.h"

#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

namespace dresk {

namespace {

bool isCancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// A regular file opened for reading. Opening does not wait: a FIFO named like an archive
// would otherwise block the lookup until someone writes to it.
FileDescriptor openRegularFile(const std::string& path) {
    FileDescriptor fd(openFile(path, OpenFlags::Read | OpenFlags::NonBlocking));
    const auto status = fd.valid() ? fileStatusOf(fd.get()) : std::nullopt;
    if (!status || status->kind != FileKind::Regular) {
        return FileDescriptor(-1);
    }
    return fd;
}

// The first kDescriptionListLimit bytes of a list file. When the file goes on beyond them,
// the last, cut line is dropped.
std::optional<std::string> readListFile(const std::string& path, const std::atomic<bool>* cancel) {
    FileDescriptor fd = openRegularFile(path);
    if (!fd.valid()) {
        return std::nullopt;
    }
    std::string content;
    char chunk[64 * 1024];
    for (;;) {
        if (isCancelled(cancel)) {
            return std::nullopt;
        }
        const ssize_t got = readRetry(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return content;
        }
        content.append(chunk, static_cast<std::size_t>(got));
        if (content.size() > kDescriptionListLimit) {
            content.resize(kDescriptionListLimit);
            const std::size_t lastBreak = content.rfind('\n');
            content.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
            return content;
        }
    }
}

struct ListFiles {
    std::string filesBbs;
    std::string descriptIon;
};

// Of several spellings of one name, the upper-case one, else the first in byte order.
void keepBetter(std::string& kept, const std::string& found, std::string_view upper) {
    if (kept == upper) {
        return;
    }
    if (kept.empty() || found == upper || found < kept) {
        kept = found;
    }
}

// FILES.BBS and DESCRIPT.ION in a directory, however their names are cased.
ListFiles findListFiles(const std::string& directory, const std::atomic<bool>* cancel,
                        bool& cancelled) {
    ListFiles lists;
    DirectoryReader dir(directory);
    if (dir.error() != 0) {
        return lists;
    }
    for (unsigned count = 0;; ++count) {
        if (count % 1024 == 0 && isCancelled(cancel)) {
            cancelled = true;
            return lists;
        }
        const std::optional<DirectoryEntry> entry = dir.next();
        if (!entry) {
            break;
        }
        const std::string name(entry->name);
        if (equalsIgnoringAsciiCase(name, "FILES.BBS")) {
            keepBetter(lists.filesBbs, name, "FILES.BBS");
        } else if (equalsIgnoringAsciiCase(name, "DESCRIPT.ION")) {
            keepBetter(lists.descriptIon, name, "DESCRIPT.ION");
        }
    }
    return lists;
}

// Names of the formats read (see scanArchiveFile); a file in another format is no archive
// to dresk, so its name does not make it a damaged one.
bool hasArchiveName(std::string_view name) {
    static const char* const suffixes[] = {
        ".zip", ".7z",   ".rar", ".arj",  ".lha",    ".lzh",     ".cab",    ".tar",     ".tgz",
        ".tbz", ".tbz2", ".txz", ".tzst", ".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst",
    };
    for (const char* suffix : suffixes) {
        const std::string_view s(suffix);
        if (name.size() > s.size() && endsWithIgnoringAsciiCase(name, s)) {
            return true;
        }
    }
    return false;
}

// Whether a decoded text shows anything once its codes are taken out.
bool hasVisibleText(std::string_view decoded) {
    const std::string plain = plainDescriptionText(decoded);
    return plain.find_first_not_of(" \n") != std::string::npos;
}

} // namespace

DescribeResult findOwnDescription(const std::string& filePath, const std::string& codePage,
                                  const ArchiveHelper& archiveHelper,
                                  const std::atomic<bool>* cancel, std::size_t maxLength) {
    DescribeResult result;
    auto stop = [&result] {
        result = DescribeResult();
        result.cancelled = true;
        return result;
    };
    // Whether raw gives the description; the first source with anything to see is kept
    // for showing even when it gives none.
    auto found = [&](std::string raw, DescriptionSource source) {
        DecodedDescription decoded = decodeDescriptionText(raw, codePage);
        std::string line = descriptionLine(decoded.text, maxLength);
        if (line.empty() && !hasVisibleText(decoded.text)) {
            return false;
        }
        OwnDescription own{std::move(line), source, std::move(raw), std::move(decoded.codePage),
                           std::move(decoded.text)};
        if (!result.shown) {
            result.shown = own;
        }
        if (own.text.empty()) {
            return false;
        }
        result.description = std::move(own);
        return true;
    };

    const std::string name(fileNameOf(filePath));
    const std::string directory = directoryOf(filePath);
    if (isCancelled(cancel)) {
        return stop();
    }

    if (FileDescriptor fd = openRegularFile(filePath); fd.valid()) {
        const ArchiveScan scan = scanArchiveIsolated(fd.get(), archiveHelper, cancel).scan;
        if (scan.outcome == ArchiveOutcome::Cancelled) {
            return stop();
        }
        // A look-up that was ended tells nothing of the archive; it counts as a damaged one,
        // which the window notes.
        result.damagedArchive =
            scan.outcome == ArchiveOutcome::Damaged || scan.outcome == ArchiveOutcome::TimedOut ||
            scan.outcome == ArchiveOutcome::HelperFailed ||
            (scan.outcome == ArchiveOutcome::NotArchive && hasArchiveName(name));
        if (scan.fileIdDiz && found(*scan.fileIdDiz, DescriptionSource::FileIdDiz)) {
            return result;
        }
        if (scan.descSdi && found(*scan.descSdi, DescriptionSource::DescSdi)) {
            return result;
        }
    }

    bool cancelled = false;
    const ListFiles lists = findListFiles(directory, cancel, cancelled);
    if (cancelled) {
        return stop();
    }
    // The lists were mostly written under DOS, in the code page the texts come in; a name
    // outside ASCII is looked for as the file system spells it and as that code page does.
    std::vector<std::string> names{name};
    if (auto inCodePage = convertCodePage(name, CodePages::localeCodeSet(), codePage);
        inCodePage && *inCodePage != name) {
        names.push_back(*inCodePage);
    }

    using Finder = std::optional<std::string> (*)(std::string_view, std::string_view);
    const struct {
        const std::string& file;
        Finder find;
        DescriptionSource source;
    } sources[] = {{lists.filesBbs, &findInFilesBbs, DescriptionSource::FilesBbs},
                   {lists.descriptIon, &findInDescriptIon, DescriptionSource::DescriptIon}};
    for (const auto& list : sources) {
        if (list.file.empty()) {
            continue;
        }
        const auto content = readListFile(joinPath(directory, list.file), cancel);
        if (isCancelled(cancel)) {
            return stop();
        }
        if (!content) {
            continue;
        }
        for (const std::string& candidate : names) {
            if (auto entry = list.find(*content, candidate)) {
                if (found(std::move(*entry), list.source)) {
                    return result;
                }
                break;
            }
        }
    }
    return result;
}

} // namespace dresk
