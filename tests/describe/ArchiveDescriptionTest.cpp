/*
 * Checks what the archive scanner reports for good, damaged, oversized, encrypted and foreign
 * input. Most tests write an archive into a temporary directory, scan it through a file descriptor
 * with scanFile, and compare the outcome and the two optional descriptions; the non-archive cases
 * pass bytes straight to scanArchiveBytes. Two parameterised suites separate the formats that must
 * be read from those that must be refused. A missing description is expected as nullopt, which
 * differs from an empty one.
 */
#include "describe/ArchiveDescription.h"

#include "ArchiveMaker.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>

namespace dresk::test {
namespace {

// The same seed gives the same bytes on every run, so a failure can be repeated. Each draw yields
// 32 bits, of which the cast keeps the low eight.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& ch : bytes) {
        ch = static_cast<char>(random());
    }
    return bytes;
}

// A file that cannot be opened marks the test as failed and yields a default ArchiveScan.
// ADD_FAILURE is used because gtest's fatal assertions need a function that returns void.
ArchiveScan scanFile(const std::string& path, const std::atomic<bool>* cancel = nullptr) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    ArchiveScan scan = scanArchiveFile(fd, cancel);
    ::close(fd);
    return scan;
}

// Every format the tests can write, each holding the same entries.
class ArchiveFormatTest : public ::testing::TestWithParam<ArchiveKind> {
protected:
    // Writes to one fixed name, so a second call in the same test replaces the first archive.
    // gtest builds a new fixture for each test, which gives each its own directory.
    ArchiveScan scanOf(const std::vector<ArchiveEntry>& entries) {
        const std::string path = dir_.file("archive");
        writeArchive(path, GetParam(), entries);
        return scanFile(path);
    }
    TempDir dir_;
};

// Both decoys come before the real entry, so a scanner that took the first text file, or matched
// the last part of a path, would return the wrong text. The CR LF pairs must come back unchanged.
TEST_P(ArchiveFormatTest, FindsFileIdDizAtTheRoot) {
    const ArchiveScan scan = scanOf({{"readme.txt", "Not this"},
                                     {"docs/FILE_ID.DIZ", "Not this either"},
                                     {"FILE_ID.DIZ", "Tool v1.0\r\nDoes things\r\n"},
                                     {"tool.exe", randomBytes(5000, 1)}});
    EXPECT_EQ(scan.outcome, ArchiveOutcome::Read);
    EXPECT_EQ(scan.fileIdDiz, "Tool v1.0\r\nDoes things\r\n");
    EXPECT_EQ(scan.descSdi, std::nullopt);
}

// Only fileIdDiz is checked; the test leaves open what descSdi holds once FILE_ID.DIZ has been
// found.
TEST_P(ArchiveFormatTest, MatchesTheNameWithoutRegardToCase) {
    const ArchiveScan scan = scanOf({{"file_id.diz", "lower"}, {"Desc.Sdi", "mixed"}});
    EXPECT_EQ(scan.fileIdDiz, "lower");
}

TEST_P(ArchiveFormatTest, IgnoresDescriptionsInFolders) {
    const ArchiveScan scan =
        scanOf({{"docs/FILE_ID.DIZ", "in a folder"}, {"a/b/DESC.SDI", "deeper"}, {"x", "x"}});
    EXPECT_EQ(scan.outcome, ArchiveOutcome::Read);
    EXPECT_EQ(scan.fileIdDiz, std::nullopt);
    EXPECT_EQ(scan.descSdi, std::nullopt);
}

// DESC.SDI is written first on purpose: finding it must not end the scan, or fileIdDiz would stay
// empty.
TEST_P(ArchiveFormatTest, ReadsDescSdiAndGoesOnForFileIdDiz) {
    const ArchiveScan scan = scanOf({{"DESC.SDI", "from sdi"}, {"FILE_ID.DIZ", "from diz"}});
    EXPECT_EQ(scan.descSdi, "from sdi");
    EXPECT_EQ(scan.fileIdDiz, "from diz");
}

// The entries hold 21,000 random bytes, so a third of the archive is still about 7,000 bytes or
// more, well past the 1,000 of tool.exe.
TEST_P(ArchiveFormatTest, TruncatedArchiveIsDamaged) {
    const std::string path = dir_.file("archive");
    // Random bytes do not compress: a cut at a third or at half the archive falls into
    // FILE_ID.DIZ's data in every format.
    writeArchive(path, GetParam(),
                 {{"tool.exe", randomBytes(1000, 2)}, {"FILE_ID.DIZ", randomBytes(20000, 3)}});
    // The whole archive stays in memory, so the second cut is taken from the full bytes and not
    // from the file already shortened.
    const std::string whole = readFile(path);
    for (const std::size_t cut : {whole.size() / 3, whole.size() / 2}) {
        writeFile(path, whole.substr(0, cut));
        const ArchiveScan scan = scanFile(path);
        EXPECT_EQ(scan.outcome, ArchiveOutcome::Damaged) << "cut at " << cut;
        // The part of the description before the cut must not be handed out as if it were
        // complete.
        EXPECT_EQ(scan.fileIdDiz, std::nullopt) << "cut at " << cut;
    }
}

// Each row runs all five tests above, so a newly supported format needs just one more row. The
// zip_stored row keeps entry data uncompressed, and the tar rows vary the compression around one
// kind of container.
INSTANTIATE_TEST_SUITE_P(
    Formats, ArchiveFormatTest,
    ::testing::Values(
        kZip, k7z, kTarGz,
        ArchiveKind{"zip_stored", ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE, "zip:compression=store"},
        ArchiveKind{"tar", ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_NONE},
        ArchiveKind{"tar_bz2", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_BZIP2},
        ArchiveKind{"tar_xz", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_XZ},
        ArchiveKind{"tar_lzma", ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_LZMA},
        ArchiveKind{"cpio_zstd", ARCHIVE_FORMAT_CPIO_SVR4_NOCRC, ARCHIVE_FILTER_ZSTD}),
    caseName<ArchiveKind>);

// Formats and compressions that libarchive reads but file echoes do not carry: their readers
// stay off, so such a file is no archive, FILE_ID.DIZ or not.
class UnreadFormatTest : public ::testing::TestWithParam<ArchiveKind> {};

// The entry sits at the root under the right name, so a reader left on for the format would find
// it and fail both checks.
TEST_P(UnreadFormatTest, IsNoArchive) {
    TempDir dir;
    writeArchive(dir.file("archive"), GetParam(), {{"FILE_ID.DIZ", "Tool v1.0"}});
    const ArchiveScan scan = scanFile(dir.file("archive"));
    EXPECT_EQ(scan.outcome, ArchiveOutcome::NotArchive);
    EXPECT_EQ(scan.fileIdDiz, std::nullopt);
}

// The four tar rows use a container that the suite above reads, so their refusal must come from
// the compression or encoding around it. The xar and warc rows have no filter and test the
// container itself.
INSTANTIATE_TEST_SUITE_P(
    Formats, UnreadFormatTest,
    ::testing::Values(ArchiveKind{"xar", ARCHIVE_FORMAT_XAR, ARCHIVE_FILTER_NONE},
                      ArchiveKind{"warc", ARCHIVE_FORMAT_WARC, ARCHIVE_FILTER_NONE},
                      ArchiveKind{"tar_lzip", ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_LZIP},
                      ArchiveKind{"tar_lz4", ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_LZ4},
                      ArchiveKind{"tar_compress", ARCHIVE_FORMAT_TAR_USTAR,
                                  ARCHIVE_FILTER_COMPRESS},
                      ArchiveKind{"tar_uu", ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_UU}),
    caseName<ArchiveKind>);

// Tar keeps names as they were given, so the leading "./" must not be taken for a folder.
TEST(ArchiveDescription, TarEntryUnderDotSlashIsAtTheRoot) {
    TempDir dir;
    writeArchive(dir.file("a.tar.gz"), kTarGz, {{"./FILE_ID.DIZ", "dot"}});
    EXPECT_EQ(scanFile(dir.file("a.tar.gz")).fileIdDiz, "dot");
}

// This zip encryption covers the data and leaves the names readable, so the scanner meets both
// names but cannot read their contents. That must still count as a completed scan.
TEST(ArchiveDescription, EncryptedEntryCountsAsAbsentNotDamaged) {
    TempDir dir;
    writeArchive(dir.file("a.zip"),
                 ArchiveKind{"zipcrypt", ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE,
                             "zip:encryption=zipcrypt", "secret"},
                 {{"FILE_ID.DIZ", "hidden"}, {"DESC.SDI", "hidden too"}});
    const ArchiveScan scan = scanFile(dir.file("a.zip"));
    EXPECT_EQ(scan.outcome, ArchiveOutcome::Read);
    EXPECT_EQ(scan.fileIdDiz, std::nullopt);
    EXPECT_EQ(scan.descSdi, std::nullopt);
}

// The text before the zeros is 8 bytes longer than the limit, and TAIL begins 4 bytes past it.
// With a limit of 100, bytes 0 to 99 would be kept, "Bomb" and 96 spaces, while TAIL would lie at
// 104 to 107.
TEST(ArchiveDescription, ReadsOnlyTheStartOfAHugeEntry) {
    TempDir dir;
    // 200 MB of zeros behind the text: a small file that would fill the memory if read.
    const std::string start = "Bomb" + std::string(kDescriptionEntryLimit, ' ') + "TAIL";
    writeArchive(dir.file("bomb.zip"), kZip, {{"FILE_ID.DIZ", start, 200u * 1024 * 1024}});
    const ArchiveScan scan = scanFile(dir.file("bomb.zip"));
    // Has to be a fatal check, because the lines below dereference the optional.
    ASSERT_TRUE(scan.fileIdDiz.has_value());
    EXPECT_EQ(scan.fileIdDiz->size(), kDescriptionEntryLimit);
    EXPECT_TRUE(scan.fileIdDiz->starts_with("Bomb"));
    EXPECT_EQ(scan.fileIdDiz->find("TAIL"), std::string::npos);
}

// A gzip stream has no index, so even skipping an entry means inflating it. Unlike the huge
// description above, which is cut and still returned, this ends the scan as OverLimit.
TEST(ArchiveDescription, StopsDecompressingAHugeEntryBeforeTheDescription) {
    TempDir dir;
    // Reaching FILE_ID.DIZ would mean inflating 100 MB of zeros out of a 100 KB file.
    writeArchive(dir.file("bomb.tar.gz"), kTarGz,
                 {{"zeros", "", 100u * 1024 * 1024}, {"FILE_ID.DIZ", "behind the bomb"}});
    const ArchiveScan scan = scanFile(dir.file("bomb.tar.gz"));
    EXPECT_EQ(scan.outcome, ArchiveOutcome::OverLimit);
    EXPECT_EQ(scan.fileIdDiz, std::nullopt);
}

// The filler entries use up the limit exactly, which makes FILE_ID.DIZ the first header beyond it:
// with a limit of 3, f0 to f2 would pass and the description would be the fourth. The fillers are
// empty, so the number of headers matters here and not the amount of data.
TEST(ArchiveDescription, StopsAfterTheHeaderLimit) {
    TempDir dir;
    std::vector<ArchiveEntry> entries;
    for (int i = 0; i < kArchiveHeaderLimit; ++i) {
        entries.push_back({"f" + std::to_string(i), ""});
    }
    entries.push_back({"FILE_ID.DIZ", "too late"});
    writeArchive(dir.file("many.tar"), ArchiveKind{"tar", ARCHIVE_FORMAT_TAR_USTAR, 0}, entries);
    const ArchiveScan scan = scanFile(dir.file("many.tar"));
    EXPECT_EQ(scan.outcome, ArchiveOutcome::OverLimit);
    EXPECT_EQ(scan.fileIdDiz, std::nullopt);
}

// The expected outcome is stored per case because input that begins like an archive counts as
// Damaged, not as NotArchive.
struct NonArchiveCase {
    std::string name;
    std::string bytes;
    ArchiveOutcome expected;
};

class NonArchiveTest : public ::testing::TestWithParam<NonArchiveCase> {};

TEST_P(NonArchiveTest, GivesNoDescription) {
    const NonArchiveCase& c = GetParam();
    const ArchiveScan scan = scanArchiveBytes(c.bytes);
    EXPECT_EQ(scan.outcome, c.expected);
    EXPECT_EQ(scan.fileIdDiz, std::nullopt);
    EXPECT_EQ(scan.descSdi, std::nullopt);
}

// In the ar row, the 9 in the header is the length of "Tool v1.0"; the line feed after it pads the
// member to an even size. Only the last row carries the signature of a supported format, hence its
// different outcome.
INSTANTIATE_TEST_SUITE_P(
    Cases, NonArchiveTest,
    ::testing::Values(
        NonArchiveCase{"random bytes", randomBytes(4096, 4), ArchiveOutcome::NotArchive},
        NonArchiveCase{"empty file", "", ArchiveOutcome::NotArchive},
        NonArchiveCase{"text", "Just a text file.\r\n", ArchiveOutcome::NotArchive},
        // A listing that names a file of this machine as FILE_ID.DIZ's content.
        NonArchiveCase{"mtree listing", "#mtree\nFILE_ID.DIZ type=file contents=/etc/hostname\n",
                       ArchiveOutcome::NotArchive},
        // An ar archive holding FILE_ID.DIZ: a format file echoes do not carry.
        NonArchiveCase{"ar archive",
                       "!<arch>\nFILE_ID.DIZ/    0           0     0     100644  9         `\n"
                       "Tool v1.0\n",
                       ArchiveOutcome::NotArchive},
        // A local header cut short after the signature.
        NonArchiveCase{"zip signature then nothing",
                       std::string("PK\x03\x04", 4) + std::string(26, '\0'),
                       ArchiveOutcome::Damaged}),
    caseName<NonArchiveCase>);

// The archive is valid and small, so the flag alone can account for the Cancelled outcome and the
// missing description.
TEST(ArchiveDescription, CancelledBeforeStartReadsNothing) {
    TempDir dir;
    writeArchive(dir.file("a.zip"), kZip, {{"FILE_ID.DIZ", "text"}});
    const std::atomic<bool> cancel{true};
    const ArchiveScan scan = scanFile(dir.file("a.zip"), &cancel);
    EXPECT_EQ(scan.outcome, ArchiveOutcome::Cancelled);
    EXPECT_EQ(scan.fileIdDiz, std::nullopt);
}

} // namespace
} // namespace dresk::test
