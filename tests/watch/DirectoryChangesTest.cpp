// What the system tells the watcher of its folders, in real temporary folders: files that
// arrive and leave, a folder that goes, and the wake-up that ends a wait from another thread.
// Waits end when what is looked for has come; their bound only keeps a broken wait from
// hanging the test.
#include "base/DirectoryChanges.h"
#include "base/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace dresk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = DirectoryChange::Kind;

// A fresh folder of its own under the temporary folder, removed with what it holds.
class ChangesTest : public ::testing::Test {
protected:
    ChangesTest() {
        std::random_device random;
        do
            root = fs::temp_directory_path() / ("dresk-changes-" + std::to_string(random()));
        while (!fs::create_directory(root));
    }
    ~ChangesTest() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    std::string folder(const std::string& name) const {
        fs::create_directories(root / name);
        return (root / name).string();
    }
    static void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Reads changes until one of kind about name in directory has come; false when none comes.
    bool waitForChange(Kind kind, int directory, const std::string& name) {
        const auto bound = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < bound) {
            const std::size_t before = seen.size();
            changes.read(seen);
            for (std::size_t i = before; i < seen.size(); ++i)
                if (seen[i].kind == kind && seen[i].directory == directory && seen[i].name == name)
                    return true;
            if (changes.wait(wake, 1000) != 0)
                return false;
        }
        return false;
    }
    // How many of the changes seen are of kind about name in directory.
    std::ptrdiff_t count(Kind kind, int directory, const std::string& name) const {
        return std::count_if(seen.begin(), seen.end(), [&](const DirectoryChange& change) {
            return change.kind == kind && change.directory == directory && change.name == name;
        });
    }

    fs::path root;
    WakeUp wake;
    DirectoryChanges changes;
    std::vector<DirectoryChange> seen;
};

// A file written, one renamed in once whole, one deleted and one moved away are told, each
// of its own folder; a folder made inside is not.
TEST_F(ChangesTest, FilesArrivingAndLeavingAreToldOfTheirFolder) {
    ASSERT_EQ(wake.error(), 0);
    ASSERT_EQ(changes.error(), 0);
    const std::string in = folder("in");
    const std::string other = folder("other");
    ASSERT_EQ(changes.watch(in), 0);
    ASSERT_EQ(changes.watch(other), 1);
    write(root / "away.zip", "moved away later");
    fs::rename(root / "away.zip", fs::path(in) / "away.zip");
    ASSERT_TRUE(waitForChange(Kind::Arrived, 0, "away.zip"));

    write(fs::path(in) / "written.zip", "written in place");
    write(root / "whole.zip", "renamed in");
    fs::rename(root / "whole.zip", fs::path(in) / "whole.zip");
    fs::create_directory(fs::path(in) / "sub");
    write(fs::path(other) / "brief.zip", "gone at once");
    fs::remove(fs::path(other) / "brief.zip");
    fs::rename(fs::path(in) / "away.zip", root / "away.zip");
    write(fs::path(other) / "last", "");
    ASSERT_TRUE(waitForChange(Kind::Arrived, 1, "last"));

    EXPECT_GE(count(Kind::Arrived, 0, "written.zip"), 1);
    EXPECT_GE(count(Kind::Arrived, 0, "whole.zip"), 1);
    EXPECT_GE(count(Kind::Arrived, 1, "brief.zip"), 1);
    EXPECT_EQ(count(Kind::Gone, 1, "brief.zip"), 1);
    EXPECT_EQ(count(Kind::Gone, 0, "away.zip"), 1);
    EXPECT_EQ(count(Kind::Gone, 0, "whole.zip"), 0);
    EXPECT_EQ(count(Kind::Arrived, 1, "written.zip"), 0) << "told of its own folder only";
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [](const DirectoryChange& change) { return change.name == "sub"; }),
              0);
}

// A watched folder that is deleted is told of once, and nothing of it comes after; the
// other folders are still watched.
TEST_F(ChangesTest, ADeletedFolderIsToldOfOnce) {
    if constexpr (platform::kWindows)
        GTEST_SKIP() << "under wine a watched folder stays until its watch ends and its deletion is never told";
    const std::string doomed = folder("doomed");
    const std::string kept = folder("kept");
    ASSERT_EQ(changes.watch(doomed), 0);
    ASSERT_EQ(changes.watch(kept), 1);
    fs::remove_all(doomed);
    ASSERT_TRUE(waitForChange(Kind::Lost, 0, ""));
    fs::create_directory(doomed);
    write(fs::path(doomed) / "late.zip", "into a folder of the same name");
    write(fs::path(kept) / "still.zip", "");
    ASSERT_TRUE(waitForChange(Kind::Arrived, 1, "still.zip"));
    EXPECT_EQ(count(Kind::Lost, 0, ""), 1);
    EXPECT_EQ(count(Kind::Arrived, 0, "late.zip"), 0);
}

// What cannot be watched is refused with the reason, and takes no number.
TEST_F(ChangesTest, WhatIsNoFolderIsRefused) {
    write(root / "file", "");
    const struct {
        std::string path;
        int error;
    } cases[] = {{(root / "missing").string(), ENOENT}, {(root / "file").string(), ENOTDIR}};
    for (const auto& c : cases) {
        errno = 0;
        EXPECT_EQ(changes.watch(c.path), -1) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
    EXPECT_EQ(changes.watch(folder("in")), 0);
}

// A wait with no end ends when another thread wakes it, whether the wake-up came before the
// wait began or during it; clear() takes the wake-up, so the next wait lasts its time.
TEST_F(ChangesTest, AWaitEndsWhenWokenAndNotAfterTheWakeUpIsTaken) {
    ASSERT_EQ(changes.watch(folder("in")), 0);
    for (int round = 0; round < 20; ++round) {
        std::thread waker([&] { wake.wake(); });
        EXPECT_EQ(changes.wait(wake, -1), 0);
        waker.join();
        wake.clear();
    }
    wake.wake();
    wake.wake();
    EXPECT_EQ(changes.wait(wake, -1), 0) << "a wake-up given before the wait is not missed";
    wake.clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(changes.wait(wake, 100), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms) << "the wake-up was taken";
    changes.read(seen);
    EXPECT_TRUE(seen.empty());
}

} // namespace
} // namespace dresk::test
