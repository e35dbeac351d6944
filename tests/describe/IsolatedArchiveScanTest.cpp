#include "describe/IsolatedArchiveScan.h"

#include "describe/OwnDescription.h"

#include "ArchiveMaker.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace dresk::test {
namespace {

using namespace std::chrono_literals;

const ArchiveHelper kHelper{DRESK_ARCHIVE_HELPER_PATH};

// Waits, a few milliseconds at a time, until ready() holds or the deadline has passed.
template <typename Condition>
bool waitUntil(std::chrono::steady_clock::duration deadline, Condition ready) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Whether the test process has no child left, neither running nor waiting to be collected.
bool noChildLeft() {
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// Whether some child of the test process is running.
bool childRunning() {
    return ::waitpid(-1, nullptr, WNOHANG) == 0;
}

std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator()));
}

// One look-up of a file on a thread of its own, so that a test can wait for its end with a
// deadline, or cancel it. Left, it is cancelled and waited for.
class BackgroundLookup {
public:
    BackgroundLookup(const std::string& path, const ArchiveHelper& helper)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), helper_(helper), thread_([this] {
              result_ = scanArchiveIsolated(fd_, helper_, &cancel_);
              done_ = true;
          }) {}
    ~BackgroundLookup() {
        cancel_ = true;
        thread_.join();
        ::close(fd_);
    }
    BackgroundLookup(const BackgroundLookup&) = delete;
    BackgroundLookup& operator=(const BackgroundLookup&) = delete;

    void cancel() { cancel_ = true; }
    bool endsWithin(std::chrono::steady_clock::duration deadline) {
        return waitUntil(deadline, [this] { return done_.load(); });
    }
    // Once it has ended.
    const IsolatedScan& result() const { return result_; }

private:
    int fd_;
    ArchiveHelper helper_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    IsolatedScan result_;
    std::thread thread_; // last: it starts once the rest is there
};

// ---------------------------------------------------------------------------------------------
// A helper that goes wrong: the look-up still ends, as the bound or the helper's end says, and
// leaves neither a process nor a descriptor behind.

struct MisbehaviourCase {
    std::string name;
    std::string mode; // FAKE_DESCRIBE, see fake-describe.cpp
    std::chrono::milliseconds bound;
    ArchiveOutcome expected;
    std::string helper = DRESK_FAKE_DESCRIBE_PATH;
};

class MisbehavingHelperTest : public ::testing::TestWithParam<MisbehaviourCase> {
protected:
    void TearDown() override { ::unsetenv("FAKE_DESCRIBE"); }
};

TEST_P(MisbehavingHelperTest, LookUpEndsAndLeavesNothingBehind) {
    const MisbehaviourCase& c = GetParam();
    TempDir dir;
    writeArchive(dir.file("a.zip"), kZip, {{"FILE_ID.DIZ", "text"}});
    ::setenv("FAKE_DESCRIBE", c.mode.c_str(), 1);
    const std::size_t descriptorsBefore = openDescriptors();
    {
        BackgroundLookup lookup(dir.file("a.zip"), ArchiveHelper{c.helper, c.bound});
        // Far beyond the short bounds, far below the long ones.
        ASSERT_TRUE(lookup.endsWithin(20s));
        EXPECT_EQ(lookup.result().scan.outcome, c.expected);
        EXPECT_EQ(lookup.result().scan.fileIdDiz, std::nullopt);
        EXPECT_EQ(lookup.result().scan.descSdi, std::nullopt);
        EXPECT_TRUE(noChildLeft());
    }
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MisbehavingHelperTest,
    ::testing::Values(
        MisbehaviourCase{"sleeps", "sleep", 300ms, ArchiveOutcome::TimedOut},
        MisbehaviourCase{"spins", "spin", 300ms, ArchiveOutcome::TimedOut},
        MisbehaviourCase{"closes its output and sleeps", "quiet", 300ms, ArchiveOutcome::TimedOut},
        MisbehaviourCase{"answers nonsense", "nonsense", 60s, ArchiveOutcome::HelperFailed},
        MisbehaviourCase{"writes without end", "flood", 60s, ArchiveOutcome::HelperFailed},
        MisbehaviourCase{"crashes", "crash", 60s, ArchiveOutcome::HelperFailed},
        MisbehaviourCase{"fails after a good answer", "fail", 60s, ArchiveOutcome::HelperFailed},
        MisbehaviourCase{"is missing", "", 60s, ArchiveOutcome::HelperFailed,
                         "/nonexistent/dresk-describe"}),
    caseName<MisbehaviourCase>);

TEST(IsolatedArchiveScan, CancelEndsTheLookUpAtOnceAndLeavesNoProcess) {
    TempDir dir;
    writeArchive(dir.file("a.zip"), kZip, {{"FILE_ID.DIZ", "text"}});
    ::setenv("FAKE_DESCRIBE", "sleep", 1);
    const std::size_t descriptorsBefore = openDescriptors();
    {
        BackgroundLookup lookup(dir.file("a.zip"), ArchiveHelper{DRESK_FAKE_DESCRIBE_PATH, 60s});
        ASSERT_TRUE(waitUntil(10s, childRunning)) << "the helper never started";
        lookup.cancel();
        ASSERT_TRUE(lookup.endsWithin(5s));
        EXPECT_EQ(lookup.result().scan.outcome, ArchiveOutcome::Cancelled);
        EXPECT_TRUE(noChildLeft());
    }
    ::unsetenv("FAKE_DESCRIBE");
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

// ---------------------------------------------------------------------------------------------
// The real helper.

TEST(IsolatedArchiveScan, TheProgramFindsTheHelperOfItsBuildTree) {
    ASSERT_EQ(findArchiveHelper(), DRESK_ARCHIVE_HELPER_PATH);
}

// An xar file that once made the look-up loop for ever. xar is no format dresk reads, so it
// is no archive; either way the look-up ends, and the next file's description comes.
TEST(IsolatedArchiveScan, HangingXarEndsAndTheNextZipIsDescribed) {
    const std::string hang = DRESK_DESCRIBE_FIXTURES "/hang.xar";
    {
        BackgroundLookup lookup(hang, kHelper);
        ASSERT_TRUE(lookup.endsWithin(kArchiveTimeLimit + 10s));
        EXPECT_EQ(lookup.result().scan.outcome, ArchiveOutcome::NotArchive);
        EXPECT_TRUE(noChildLeft());
    }
    const DescribeResult described = findOwnDescription(hang, "CP866", kHelper);
    EXPECT_EQ(described.description, std::nullopt);
    EXPECT_FALSE(described.damagedArchive);

    TempDir dir;
    writeArchive(dir.file("next.zip"), kZip, {{"FILE_ID.DIZ", "The next file"}});
    const DescribeResult next = findOwnDescription(dir.file("next.zip"), "CP866", kHelper);
    ASSERT_TRUE(next.description.has_value());
    EXPECT_EQ(next.description->text, "The next file");
}

TEST(IsolatedArchiveScan, ALookUpEndedAtItsBoundCountsAsADamagedArchive) {
    TempDir dir;
    writeArchive(dir.file("a.zip"), kZip, {{"FILE_ID.DIZ", "text"}});
    writeFile(dir.file("FILES.BBS"), "A.ZIP  listed\r\n");
    ::setenv("FAKE_DESCRIBE", "sleep", 1);
    const DescribeResult result = findOwnDescription(
        dir.file("a.zip"), "CP866", ArchiveHelper{DRESK_FAKE_DESCRIBE_PATH, 300ms});
    ::unsetenv("FAKE_DESCRIBE");
    EXPECT_TRUE(result.damagedArchive);
    EXPECT_FALSE(result.cancelled);
    // The list still answers.
    ASSERT_TRUE(result.description.has_value());
    EXPECT_EQ(result.description->source, DescriptionSource::FilesBbs);
}

// ---------------------------------------------------------------------------------------------
// Hostile archives stay within the bounds.

constexpr std::uint64_t kMiB = 1024 * 1024;

// Compressed data and what it unpacks to.
struct Packed {
    std::string bytes; // raw deflate
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

// head, then zeroMiB MiB of zeros, then tail, as raw deflate; made at once however large, since
// after a full flush every MiB of zeros compresses to the same bytes.
Packed deflateWithZeros(const std::string& head, std::uint64_t zeroMiB, const std::string& tail) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    auto run = [&z](const std::string& in, int flush) {
        std::string out;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        char buffer[64 * 1024];
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0 || z.avail_in > 0);
        return out;
    };
    const std::string mib(kMiB, '\0');
    Packed packed;
    packed.bytes = run(head, Z_FULL_FLUSH);
    const std::string zeros = run(mib, Z_FULL_FLUSH);
    if (zeroMiB < 2 || run(mib, Z_FULL_FLUSH) != zeros) {
        throw std::runtime_error("zeros do not repeat");
    }
    packed.bytes.reserve(packed.bytes.size() + zeroMiB * zeros.size() + tail.size() + 64);
    for (std::uint64_t i = 0; i < zeroMiB; ++i) {
        packed.bytes += zeros;
    }
    packed.bytes += run(tail, Z_FINISH);
    deflateEnd(&z);

    const uLong zerosCrc = crc32(0, reinterpret_cast<const Bytef*>(mib.data()), kMiB);
    uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(head.data()), static_cast<uInt>(head.size()));
    for (std::uint64_t i = 0; i < zeroMiB; ++i) {
        crc = crc32_combine(crc, zerosCrc, static_cast<z_off_t>(kMiB));
    }
    const uLong tailCrc =
        crc32(0, reinterpret_cast<const Bytef*>(tail.data()), static_cast<uInt>(tail.size()));
    packed.crc =
        static_cast<std::uint32_t>(crc32_combine(crc, tailCrc, static_cast<z_off_t>(tail.size())));
    packed.size = head.size() + zeroMiB * kMiB + tail.size();
    return packed;
}

void putLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

struct ZipMember {
    std::string name;
    Packed data;
    bool deflated = true;
};

// A zip of members below 4 GiB each (no zip64), written byte by byte.
std::string zipOf(const std::vector<ZipMember>& members) {
    std::string zip;
    std::string directory;
    for (const ZipMember& m : members) {
        const std::uint64_t offset = zip.size();
        auto header = [&](std::string& out, bool central) {
            putLe(out, central ? 0x02014b50 : 0x04034b50, 4);
            if (central) {
                putLe(out, 20, 2); // made by
            }
            putLe(out, 20, 2);                 // needed
            putLe(out, 0, 2);                  // flags
            putLe(out, m.deflated ? 8 : 0, 2); // method
            putLe(out, 0, 4);                  // time and date
            putLe(out, m.data.crc, 4);
            putLe(out, m.data.bytes.size(), 4); // compressed
            putLe(out, m.data.size, 4);         // unpacked
            putLe(out, m.name.size(), 2);
            putLe(out, 0, 2); // extra
            if (central) {
                putLe(out, 0, 2); // comment
                putLe(out, 0, 2); // disk
                putLe(out, 0, 2); // internal attributes
                putLe(out, 0, 4); // external attributes
                putLe(out, offset, 4);
            }
            out += m.name;
        };
        header(zip, false);
        zip += m.data.bytes;
        header(directory, true);
    }
    const std::uint64_t directoryOffset = zip.size();
    zip += directory;
    putLe(zip, 0x06054b50, 4);
    putLe(zip, 0, 4); // disks
    putLe(zip, members.size(), 2);
    putLe(zip, members.size(), 2);
    putLe(zip, directory.size(), 4);
    putLe(zip, directoryOffset, 4);
    putLe(zip, 0, 2); // comment
    return zip;
}

Packed stored(const std::string& text) {
    return {text,
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()),
                                             static_cast<uInt>(text.size()))),
            text.size()};
}

std::string gzipOf(const std::string& bytes) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    std::string out(deflateBound(&z, bytes.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("gzip");
    }
    return out;
}

constexpr std::uint64_t kBombMiB = 3 * 1024; // 3 GiB unpacked

struct HostileCase {
    std::string name;
    void (*make)(const std::string& path);
    ArchiveOutcome expected;
    std::string dizStart; // what FILE_ID.DIZ starts with
    std::size_t dizSize;  // and its size as read
};

class HostileArchiveTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileArchiveTest, StaysWithinTheBounds) {
    const HostileCase& c = GetParam();
    TempDir dir;
    c.make(dir.file("hostile"));
    BackgroundLookup lookup(dir.file("hostile"), kHelper);
    ASSERT_TRUE(lookup.endsWithin(kArchiveTimeLimit + 10s));
    const IsolatedScan& result = lookup.result();
    EXPECT_EQ(result.scan.outcome, c.expected);
    ASSERT_TRUE(result.scan.fileIdDiz.has_value());
    EXPECT_TRUE(result.scan.fileIdDiz->starts_with(c.dizStart));
    EXPECT_EQ(result.scan.fileIdDiz->size(), c.dizSize);
    // At most the bound, even where the figure counts the test's own memory too.
    EXPECT_GT(result.usage.peakMemoryKiB, 0);
    EXPECT_LT(static_cast<std::uint64_t>(result.usage.peakMemoryKiB) * 1024, kArchiveMemoryLimit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileArchiveTest,
    ::testing::Values(
        // FILE_ID.DIZ itself unpacks to 3 GiB: only its start is read.
        HostileCase{
            "zip bomb as the description",
            [](const std::string& path) {
                writeFile(path, zipOf({{"FILE_ID.DIZ", deflateWithZeros("Bomb", kBombMiB, "")}}));
            },
            ArchiveOutcome::Read, "Bomb", kDescriptionEntryLimit},
        // 3 GiB before the description, passed over without unpacking.
        HostileCase{"zip bomb before the description",
                    [](const std::string& path) {
                        writeFile(path, zipOf({{"zeros.bin", deflateWithZeros("", kBombMiB, "")},
                                               {"FILE_ID.DIZ", stored("Behind the bomb"), false}}));
                    },
                    ArchiveOutcome::Read, "Behind the bomb", 15},
        // A path 2,000 folders deep in a tar compressed three times over.
        HostileCase{"deeply nested tar",
                    [](const std::string& path) {
                        std::vector<ArchiveEntry> entries;
                        std::string deep;
                        for (int depth = 0; depth < 2000; ++depth) {
                            deep += "d/";
                            entries.push_back({deep + "f", "x"});
                        }
                        entries.push_back({"FILE_ID.DIZ", "At the root"});
                        writeArchive(path, kTarGz, entries);
                        writeFile(path, gzipOf(gzipOf(readFile(path))));
                    },
                    ArchiveOutcome::Read, "At the root", 11}),
    caseName<HostileCase>);

} // namespace
} // namespace dresk::test
