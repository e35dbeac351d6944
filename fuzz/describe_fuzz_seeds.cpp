// Writes small archives with a FILE_ID.DIZ into the folder named on the command line: the
// first corpus of describe_archive_fuzzer, one in each format and compression the program
// reads that libarchive can write.
// The tests' archive writer, tests/describe/ArchiveMaker.h.
#include "describe/ArchiveMaker.h"

#include <iostream>

int main(int argc, char** argv) {
    using namespace dresk::test;
    if (argc != 2) {
        std::cerr << "usage: describe_fuzz_seeds FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    const std::string diz =
        "\x1B[1;33m\xC9\xCD\xCD\xBB\x1B[0m Tool v1.0\r\n\xBA Does things \xBA\r\n";
    const std::vector<ArchiveEntry> entries{{"readme.txt", "Read me."},
                                            {"docs/FILE_ID.DIZ", "in a folder"},
                                            {"DESC.SDI", "sdi"},
                                            {"FILE_ID.DIZ", diz}};
    const ArchiveKind kinds[] = {
        kZip,
        k7z,
        kTarGz,
        {"zip_stored", ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE, "zip:compression=store"},
        {"zipcrypt", ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE, "zip:encryption=zipcrypt", "secret"},
        {"tar", ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_NONE},
        {"tar_bz2", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_BZIP2},
        {"tar_xz", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_XZ},
        {"tar_lzma", ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_LZMA},
        {"cpio_zstd", ARCHIVE_FORMAT_CPIO_SVR4_NOCRC, ARCHIVE_FILTER_ZSTD},
        {"cpio_gz", ARCHIVE_FORMAT_CPIO_POSIX, ARCHIVE_FILTER_GZIP},
    };
    int failures = 0;
    for (const ArchiveKind& kind : kinds) {
        try {
            writeArchive(folder + "/" + kind.name, kind, entries);
        } catch (const std::exception& e) {
            std::cerr << kind.name << ": " << e.what() << "\n";
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
