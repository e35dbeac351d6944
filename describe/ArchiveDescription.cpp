#include "describe/ArchiveDescription.h"

#include "describe/ArjArchive.h"
#include "describe/ByteSource.h"
#include "describe/NameMatch.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace dresk {

namespace {

bool isCancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// The state libarchive's callbacks work on. Reads come in small pieces so that the cancel
// flag and the bounds are looked at often, even while libarchive skips through a
// compressed stream on its own.
struct Reader {
    Reader(ByteSource& from, const std::atomic<bool>* cancelFlag)
        : source(from), cancel(cancelFlag) {}
    ByteSource& source;
    const std::atomic<bool>* cancel;
    std::int64_t position = 0;
    std::int64_t bytesRead = 0;
    bool cancelled = false;
    bool overLimit = false;
    bool readError = false;
    char buffer[8 * 1024] = {};
};

la_ssize_t readCallback(struct archive* a, void* data, const void** buffer) {
    auto* reader = static_cast<Reader*>(data);
    if (isCancelled(reader->cancel)) {
        reader->cancelled = true;
        archive_set_error(a, ECANCELED, "cancelled");
        return -1;
    }
    // With a compression filter, the position of the stream the format reads (filter 0)
    // counts what has been decompressed; without one it would only follow the seeks.
    const bool overLimit =
        reader->bytesRead > kArchiveReadLimit ||
        (archive_filter_count(a) > 1 && archive_filter_bytes(a, 0) > kArchiveReadLimit);
    if (overLimit) {
        reader->overLimit = true;
        archive_set_error(a, EFBIG, "read limit reached");
        return -1;
    }
    const ssize_t got =
        reader->source.readAt(reader->position, reader->buffer, sizeof reader->buffer);
    if (got < 0) {
        reader->readError = true;
        archive_set_error(a, errno, "read error");
        return -1;
    }
    reader->position += got;
    reader->bytesRead += got;
    *buffer = reader->buffer;
    return got;
}

la_int64_t seekCallback(struct archive*, void* data, la_int64_t offset, int whence) {
    auto* reader = static_cast<Reader*>(data);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = reader->position;
    } else if (whence == SEEK_END) {
        base = reader->source.size();
    } else if (whence != SEEK_SET) {
        return ARCHIVE_FATAL;
    }
    if ((offset < 0 && offset < -base) || (offset > 0 && offset > INT64_MAX - base)) {
        return ARCHIVE_FATAL;
    }
    reader->position = base + offset;
    return reader->position;
}

// Skipping costs no reading: the position moves, up to the end of the source.
la_int64_t skipCallback(struct archive*, void* data, la_int64_t request) {
    auto* reader = static_cast<Reader*>(data);
    const std::int64_t left = std::max<std::int64_t>(0, reader->source.size() - reader->position);
    const std::int64_t step = std::clamp<std::int64_t>(request, 0, left);
    reader->position += step;
    return step;
}

using ArchivePtr = std::unique_ptr<struct archive, decltype(&archive_read_free)>;

// The formats file echoes carry (ARJ, which libarchive lacks, has a reader of its own).
// Nothing else is read: every further reader is code that strangers' files reach for no
// gain, and some have had faults that loop for ever. Left out on purpose: "mtree", a text
// listing whose entries name files on this machine, which would then be read as if they were
// in the archive, and "raw" and "empty", which take any file, or an empty one, for an archive.
void supportFormats(struct archive* a) {
    archive_read_support_format_7zip(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_zip(a);
}

// The compressions tar and cpio come with in file echoes, each only where libarchive runs it
// in this process. Where it lacks the library it would start an outside program instead; an
// archive from a stranger starts no program.
void supportFilters(struct archive* a) {
    if (archive_zlib_version() != nullptr) {
        archive_read_support_filter_gzip(a);
    }
    if (archive_bzlib_version() != nullptr) {
        archive_read_support_filter_bzip2(a);
    }
    if (archive_liblzma_version() != nullptr) {
        archive_read_support_filter_xz(a);
        archive_read_support_filter_lzma(a);
    }
    if (archive_libzstd_version() != nullptr) {
        archive_read_support_filter_zstd(a);
    }
}

DescriptionEntry wantedEntry(struct archive_entry* entry) {
    const char* path = archive_entry_pathname(entry);
    if (path == nullptr) {
        path = archive_entry_pathname_utf8(entry);
    }
    return path == nullptr ? DescriptionEntry::None : rootDescriptionEntry(path);
}

// How far libarchive got before it gave up. Opening the archive picks its format.
enum class Stage { Opening, FirstHeader, Later };

// Why libarchive gave up.
ArchiveOutcome failure(struct archive* a, const Reader& reader, Stage stage) {
    if (reader.cancelled) {
        return ArchiveOutcome::Cancelled;
    }
    if (reader.overLimit) {
        return ArchiveOutcome::OverLimit;
    }
    if (reader.readError) {
        // The file could not be read; that says nothing about the archive.
        return ArchiveOutcome::NotArchive;
    }
    const char* message = archive_error_string(a);
    const bool unrecognized =
        message != nullptr && std::strcmp(message, "Unrecognized archive format") == 0;
    if (stage != Stage::Later && unrecognized) {
        return ArchiveOutcome::NotArchive;
    }
    // Only a chosen format can be asked about encryption: libarchive 3.6 crashes when asked
    // before any format has taken the archive.
    if (stage != Stage::Opening && archive_read_has_encrypted_entries(a) > 0) {
        return ArchiveOutcome::Encrypted;
    }
    return ArchiveOutcome::Damaged;
}

// Reads at most kDescriptionEntryLimit bytes of the current entry; nothing when the data
// cannot be read (outcome then says why).
std::optional<std::string> readEntry(struct archive* a, const Reader& reader,
                                     ArchiveOutcome& outcome) {
    std::string bytes(kDescriptionEntryLimit, '\0');
    std::size_t used = 0;
    while (used < bytes.size()) {
        if (isCancelled(reader.cancel)) {
            outcome = ArchiveOutcome::Cancelled;
            return std::nullopt;
        }
        const la_ssize_t got = archive_read_data(a, bytes.data() + used, bytes.size() - used);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            outcome = failure(a, reader, Stage::Later);
            return std::nullopt;
        }
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

ArchiveScan scan(ByteSource& source, const std::atomic<bool>* cancel) {
    ArchiveScan result;
    if (isCancelled(cancel)) {
        result.outcome = ArchiveOutcome::Cancelled;
        return result;
    }
    if (isArjArchive(source)) {
        return scanArjArchive(source, cancel);
    }
    ArchivePtr archive(archive_read_new(), &archive_read_free);
    if (!archive) {
        return result;
    }
    struct archive* a = archive.get();
    supportFormats(a);
    supportFilters(a);

    Reader reader(source, cancel);
    archive_read_set_read_callback(a, readCallback);
    archive_read_set_seek_callback(a, seekCallback);
    archive_read_set_skip_callback(a, skipCallback);
    archive_read_set_callback_data(a, &reader);
    if (archive_read_open1(a) < ARCHIVE_WARN) {
        result.outcome = failure(a, reader, Stage::Opening);
        return result;
    }

    bool damaged = false;
    result.outcome = ArchiveOutcome::OverLimit;
    for (int headers = 0; headers < kArchiveHeaderLimit; ++headers) {
        if (isCancelled(cancel)) {
            result.outcome = ArchiveOutcome::Cancelled;
            break;
        }
        struct archive_entry* entry = nullptr;
        const int status = archive_read_next_header(a, &entry);
        if (status == ARCHIVE_EOF) {
            result.outcome = ArchiveOutcome::Read;
            break;
        }
        if (status == ARCHIVE_RETRY) {
            continue;
        }
        if (status == ARCHIVE_FATAL) {
            result.outcome = failure(a, reader, headers > 0 ? Stage::Later : Stage::FirstHeader);
            break;
        }
        if (status == ARCHIVE_FAILED) {
            // This entry cannot be read, but the ones after it may be.
            damaged = true;
            continue;
        }
        const DescriptionEntry wanted = wantedEntry(entry);
        auto& slot = wanted == DescriptionEntry::FileIdDiz ? result.fileIdDiz : result.descSdi;
        if (wanted == DescriptionEntry::None || slot || archive_entry_filetype(entry) != AE_IFREG ||
            archive_entry_is_data_encrypted(entry)) {
            continue;
        }
        ArchiveOutcome stop = ArchiveOutcome::Read;
        slot = readEntry(a, reader, stop);
        if (!slot) {
            if (stop == ArchiveOutcome::Damaged) {
                // A damaged entry's data is lost, but the next header may still be read.
                damaged = true;
                continue;
            }
            result.outcome = stop;
            break;
        }
        if (wanted == DescriptionEntry::FileIdDiz) {
            result.outcome = ArchiveOutcome::Read;
            break;
        }
    }
    if (damaged && result.outcome == ArchiveOutcome::Read) {
        result.outcome = ArchiveOutcome::Damaged;
    }
    return result;
}

} // namespace

ArchiveScan scanArchiveFile(int fd, const std::atomic<bool>* cancel) {
    FileByteSource source(fd);
    return scan(source, cancel);
}

ArchiveScan scanArchiveBytes(std::string_view bytes, const std::atomic<bool>* cancel) {
    MemoryByteSource source(bytes);
    return scan(source, cancel);
}

} // namespace dresk
