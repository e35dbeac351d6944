#include "describe/ArchiveScanFrame.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <string>

namespace dresk::test {
namespace {

using namespace std::string_literals;

ArchiveScan scanOf(ArchiveOutcome outcome, std::optional<std::string> diz,
                   std::optional<std::string> sdi) {
    ArchiveScan scan;
    scan.outcome = outcome;
    scan.fileIdDiz = std::move(diz);
    scan.descSdi = std::move(sdi);
    return scan;
}

void expectSame(const std::optional<ArchiveScan>& got, const ArchiveScan& want) {
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->outcome, want.outcome);
    EXPECT_EQ(got->fileIdDiz, want.fileIdDiz);
    EXPECT_EQ(got->descSdi, want.descSdi);
}

TEST(ArchiveScanFrame, CarriesEveryScanTheHelperCanMake) {
    const std::string largest(kDescriptionEntryLimit, '\xFF');
    const ArchiveScan scans[] = {
        scanOf(ArchiveOutcome::NotArchive, std::nullopt, std::nullopt),
        scanOf(ArchiveOutcome::Read, "Tool\r\n\0\x1A"s, "sdi"),
        // An empty entry is still an entry.
        scanOf(ArchiveOutcome::Damaged, std::nullopt, ""),
        scanOf(ArchiveOutcome::OverLimit, largest, largest),
        scanOf(ArchiveOutcome::Encrypted, std::nullopt, std::nullopt),
    };
    for (const ArchiveScan& scan : scans) {
        const std::string frame = encodeArchiveScan(scan);
        EXPECT_LE(frame.size(), kArchiveScanFrameLimit);
        expectSame(decodeArchiveScan(frame), scan);
    }
}

struct BadFrameCase {
    std::string name;
    std::string frame;
};

class BadFrameTest : public ::testing::TestWithParam<BadFrameCase> {};

TEST_P(BadFrameTest, IsRefused) {
    EXPECT_EQ(decodeArchiveScan(GetParam().frame), std::nullopt);
}

// A frame of a scan that found "ab" as FILE_ID.DIZ and no DESC.SDI.
const std::string kGood = "\x01"s + "\x01\x02\0\0\0ab"s + "\0\0\0\0\0"s;

INSTANTIATE_TEST_SUITE_P(
    Frames, BadFrameTest,
    ::testing::Values(
        BadFrameCase{"empty", ""},
        // The outcomes only the waiting side gives, and one that does not exist.
        BadFrameCase{"cancelled", "\x05"s + kGood.substr(1)},
        BadFrameCase{"timed out", "\x06"s + kGood.substr(1)},
        BadFrameCase{"unknown outcome", "\x63"s + kGood.substr(1)},
        BadFrameCase{"presence neither 0 nor 1", "\x01\x02\x02\0\0\0ab"s + "\0\0\0\0\0"s},
        BadFrameCase{"absent entry with a length", "\x01"s + "\0\x02\0\0\0ab"s + "\0\0\0\0\0"s},
        BadFrameCase{"entry beyond the bound", "\x01\x01"s + "\x01\0\x01\0"s +
                                                   std::string(kDescriptionEntryLimit + 1, 'x') +
                                                   "\0\0\0\0\0"s},
        BadFrameCase{"entry longer than the frame", "\x01"s + "\x01\x03\0\0\0ab"s + "\0\0\0\0\0"s},
        BadFrameCase{"second entry missing", kGood.substr(0, 8)},
        BadFrameCase{"cut in a length", kGood.substr(0, kGood.size() - 2)},
        BadFrameCase{"a byte too many", kGood + "x"}),
    caseName<BadFrameCase>);

TEST(ArchiveScanFrame, GoodFrameOfTheRefusalsIsTaken) {
    expectSame(decodeArchiveScan(kGood), scanOf(ArchiveOutcome::Read, "ab", std::nullopt));
}

} // namespace
} // namespace dresk::test
