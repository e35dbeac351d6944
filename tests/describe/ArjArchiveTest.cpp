#include "describe/ArchiveDescription.h"
#include "describe/OwnDescription.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace dresk::test {
namespace {

// Archives made once with Debian's arj by fixtures/make-arj.sh, since libarchive can make
// none: TOOL.TXT and FILE_ID.DIZ packed with each method, a garbled (password) one, and one
// with FILE_ID.DIZ only in a folder.
std::string fixture(const std::string& name) {
    const std::string bytes = readFile(std::string(DRESK_DESCRIBE_FIXTURES) + "/" + name);
    if (bytes.empty()) {
        ADD_FAILURE() << "fixture " << name << " is missing";
    }
    return bytes;
}

class ArjMethodTest : public ::testing::TestWithParam<int> {};

TEST_P(ArjMethodTest, ReadsAndChecksFileIdDiz) {
    const ArchiveScan scan =
        scanArchiveBytes(fixture("method" + std::to_string(GetParam()) + ".arj"));
    EXPECT_EQ(scan.outcome, ArchiveOutcome::Read);
    EXPECT_EQ(scan.fileIdDiz, fixture("FILE_ID.DIZ"));
}

INSTANTIATE_TEST_SUITE_P(Methods, ArjMethodTest, ::testing::Values(0, 1, 2, 3, 4),
                         [](const auto& testCase) {
                             return "method" + std::to_string(testCase.param);
                         });

TEST(ArjArchive, GarbledEntryCountsAsAbsent) {
    const ArchiveScan scan = scanArchiveBytes(fixture("garbled.arj"));
    EXPECT_EQ(scan.outcome, ArchiveOutcome::Read);
    EXPECT_EQ(scan.fileIdDiz, std::nullopt);
}

TEST(ArjArchive, IgnoresFileIdDizInAFolder) {
    const ArchiveScan scan = scanArchiveBytes(fixture("folder.arj"));
    EXPECT_EQ(scan.outcome, ArchiveOutcome::Read);
    EXPECT_EQ(scan.fileIdDiz, std::nullopt);
}

// Every single changed byte in FILE_ID.DIZ's header or packed data: the header's checksum,
// the decoder or the data's checksum catches it, and a damaged text is never taken. (A few
// bytes may change nothing that is read: a block's symbol count larger than the symbols the
// entry needs, say.)
TEST(ArjArchive, ChangedByteIsDamageNeverAWrongText) {
    const std::string diz = fixture("FILE_ID.DIZ");
    for (const int method : {0, 1, 4}) {
        const std::string archive = fixture("method" + std::to_string(method) + ".arj");
        const std::size_t name = archive.find("FILE_ID.DIZ");
        ASSERT_NE(name, std::string::npos);
        const std::size_t headerStart = archive.rfind("\x60\xEA", name);
        const std::size_t dataEnd = archive.size() - 4; // before the end mark
        int damaged = 0;
        for (std::size_t at = headerStart; at < dataEnd; ++at) {
            std::string changed = archive;
            changed[at] = static_cast<char>(changed[at] ^ 0x5A);
            const ArchiveScan scan = scanArchiveBytes(changed);
            SCOPED_TRACE("method " + std::to_string(method) + ", byte " + std::to_string(at));
            if (scan.fileIdDiz) {
                ASSERT_EQ(*scan.fileIdDiz, diz);
            } else {
                ASSERT_EQ(scan.outcome, ArchiveOutcome::Damaged);
                ++damaged;
            }
        }
        EXPECT_GT(damaged, static_cast<int>(dataEnd - headerStart) * 9 / 10) << "method " << method;
    }
}

TEST(ArjArchive, TruncatedArchiveIsDamaged) {
    const std::string archive = fixture("method1.arj");
    // Both cuts fall into FILE_ID.DIZ's packed data, the archive's last entry.
    for (const std::size_t cut : {archive.size() / 2, archive.size() - 10}) {
        const ArchiveScan scan = scanArchiveBytes(archive.substr(0, cut));
        EXPECT_EQ(scan.outcome, ArchiveOutcome::Damaged) << "cut at " << cut;
        EXPECT_EQ(scan.fileIdDiz, std::nullopt) << "cut at " << cut;
    }
}

TEST(ArjArchive, DescriptionOfAnArjFile) {
    TempDir dir;
    writeFile(dir.file("tool.arj"), fixture("method1.arj"));
    const DescribeResult result =
        findOwnDescription(dir.file("tool.arj"), "CP866", ArchiveHelper{DRESK_ARCHIVE_HELPER_PATH});
    EXPECT_FALSE(result.damagedArchive);
    ASSERT_TRUE(result.description.has_value());
    EXPECT_EQ(result.description->source, DescriptionSource::FileIdDiz);
    // The frame is gone from the line; the drawing stays in what is shown.
    EXPECT_TRUE(result.description->text.starts_with("DRESK DEMO TOOL v1.0"))
        << result.description->text;
    EXPECT_TRUE(result.description->decoded.starts_with("\x1B[1;36m\xE2\x95\x94\xE2\x95\x90"));
}

} // namespace
} // namespace dresk::test