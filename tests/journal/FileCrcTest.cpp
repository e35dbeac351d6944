#include "journal/FileCrc.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/resource.h>

namespace dresk::test {
namespace {

class FileCrcTest : public ::testing::Test {
protected:
    test::TempDir dir;
};

// Bytes that differ from block to block and within a block, over more than three blocks.
std::string pattern() {
    std::string bytes(3 * 1024 * 1024 + 12345, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    return bytes;
}

struct KnownCrc {
    std::string name;
    std::string bytes;
    std::uint32_t crc;
};

class KnownCrcTest : public FileCrcTest, public ::testing::WithParamInterface<KnownCrc> {};

TEST_P(KnownCrcTest, MatchesTheKnownValue) {
    const std::string path = dir.file("file");
    test::writeFile(path, GetParam().bytes);
    const FileCrc result = fileCrc32(path);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.crc, GetParam().crc);
    EXPECT_EQ(result.size, GetParam().bytes.size());
}

// The values come from other implementations of CRC-32 (the check value of the algorithm,
// Python's zlib.crc32 for the rest).
INSTANTIATE_TEST_SUITE_P(
    Files, KnownCrcTest,
    ::testing::Values(KnownCrc{"empty", "", 0x00000000},
                      KnownCrc{"digits", "123456789", 0xCBF43926},
                      KnownCrc{"fox", "The quick brown fox jumps over the lazy dog", 0x414FA339},
                      KnownCrc{"more than three blocks", pattern(), 0x68FE7C54}),
    test::caseName<KnownCrc>);

TEST_F(FileCrcTest, AFileFarLargerThanMemoryAllowsIsReadInBlocks) {
    // 256 MiB without a byte on disk (a sparse file); the process may grow by a fraction.
    const std::string path = dir.file("large");
    constexpr std::uintmax_t kSize = 256u * 1024 * 1024;
    test::writeFile(path, "");
    std::filesystem::resize_file(path, kSize);

    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const FileCrc result = fileCrc32(path);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);

    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.size, kSize);
    EXPECT_EQ(result.crc, 0x2A0E7DBBu);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "KiB";
}

TEST_F(FileCrcTest, SaysWhyAFileCouldNotBeReadOrThatItWasCancelled) {
    EXPECT_EQ(fileCrc32(dir.file("missing")).error, ENOENT);
    EXPECT_EQ(fileCrc32(dir.str()).error, EISDIR);

    const std::string path = dir.file("file");
    test::writeFile(path, "123456789");
    const std::atomic<bool> cancel{true};
    const FileCrc cancelled = fileCrc32(path, &cancel);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.ok());
}

} // namespace
} // namespace dresk::test