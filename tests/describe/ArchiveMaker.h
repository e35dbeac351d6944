#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace dresk::test {

struct ArchiveEntry {
    std::string name;
    std::string bytes;
    // Zero bytes written after bytes: entries far larger than a test wants to hold.
    std::uint64_t zeros = 0;
};

struct ArchiveKind {
    const char* name;
    int format; // ARCHIVE_FORMAT_*
    int filter; // ARCHIVE_FILTER_*
    std::string options = {};
    std::string passphrase = {};
};

// Writes an archive with libarchive's writer. Any error throws, so that no test passes on
// a fixture that was never made.
inline void writeArchive(const std::string& path, const ArchiveKind& kind,
                         const std::vector<ArchiveEntry>& entries) {
    std::unique_ptr<struct archive, decltype(&archive_write_free)> owner(archive_write_new(),
                                                                         &archive_write_free);
    struct archive* a = owner.get();
    auto check = [a](int status, const char* what) {
        if (status < ARCHIVE_WARN) {
            const char* message = archive_error_string(a);
            throw std::runtime_error(std::string(what) + ": " + (message ? message : "?"));
        }
    };
    check(archive_write_set_format(a, kind.format), "format");
    check(archive_write_add_filter(a, kind.filter), "filter");
    if (!kind.options.empty()) {
        check(archive_write_set_options(a, kind.options.c_str()), "options");
    }
    if (!kind.passphrase.empty()) {
        check(archive_write_set_passphrase(a, kind.passphrase.c_str()), "passphrase");
    }
    check(archive_write_open_filename(a, path.c_str()), "open");
    const std::string zeros(1024 * 1024, '\0');
    for (const ArchiveEntry& e : entries) {
        std::unique_ptr<struct archive_entry, decltype(&archive_entry_free)> entry(
            archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.name.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.bytes.size() + e.zeros));
        check(archive_write_header(a, entry.get()), "header");
        if (!e.bytes.empty() && archive_write_data(a, e.bytes.data(), e.bytes.size()) !=
                                    static_cast<la_ssize_t>(e.bytes.size())) {
            check(ARCHIVE_FATAL, "data");
        }
        for (std::uint64_t left = e.zeros; left > 0;) {
            const std::size_t step = left < zeros.size() ? left : zeros.size();
            if (archive_write_data(a, zeros.data(), step) != static_cast<la_ssize_t>(step)) {
                check(ARCHIVE_FATAL, "zeros");
            }
            left -= step;
        }
    }
    check(archive_write_close(a), "close");
}

inline const ArchiveKind kZip{"zip", ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE};
inline const ArchiveKind k7z{"sevenzip", ARCHIVE_FORMAT_7ZIP, ARCHIVE_FILTER_NONE};
inline const ArchiveKind kTarGz{"tar_gz", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_GZIP};

} // namespace dresk::test
