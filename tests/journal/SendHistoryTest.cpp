#include "journal/SendHistory.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace dresk::test {
namespace {

JournalEntry entry(int i, std::size_t descriptionLength = 10) {
    return {"2024-03-01 12:05:" + std::string(i % 60 < 10 ? "0" : "") + std::to_string(i % 60),
            static_cast<Outcome>(i % 5),
            i % 5 == 1 ? "exit status " + std::to_string(i) : "",
            i % 2 ? "R50.SOFT" : "NODELIST",
            "/out/file " + std::to_string(i) + "\t.zip",
            static_cast<std::uint64_t>(i) * 1000,
            static_cast<std::uint32_t>(i) * 2654435761u,
            i % 3 == 0,
            std::string(descriptionLength, static_cast<char>('a' + i % 26)) + "\n"};
}

std::vector<JournalEntry> entriesOf(const SendHistory& history) {
    std::vector<JournalEntry> entries;
    for (std::size_t i = 0; i < history.size(); ++i)
        entries.push_back(history[i].toEntry());
    return entries;
}

class SendHistoryTest : public ::testing::Test {
protected:
    test::TempDir dir;
    const std::string journal = dir.file("dresk.log");
};

TEST_F(SendHistoryTest, HoldsEveryEntryInTheOrderWrittenAndNewestFirst) {
    const std::vector<JournalEntry> written = {entry(1), entry(2), entry(3)};
    std::string text;
    for (const auto& e : written)
        text += formatLine(e);
    test::writeFile(journal, text);

    const SendHistory history = SendHistory::read(journal);
    EXPECT_EQ(history.error(), 0);
    EXPECT_FALSE(history.cancelled());
    EXPECT_EQ(history.skippedLines(), 0u);
    EXPECT_EQ(entriesOf(history), written);
    EXPECT_EQ(history.newest(0).toEntry(), written[2]);
    EXPECT_EQ(history.newest(2).toEntry(), written[0]);
}

TEST_F(SendHistoryTest, SkipsAndCountsForeignAndCorruptLines) {
    const std::string good = formatLine(entry(1));
    const std::string room(kJournalMaxLine - formatLine(entry(4, 0)).size(), 'L');
    JournalEntry longest = entry(4, 0);
    longest.description = room + longest.description;
    JournalEntry tooLong = longest;
    tooLong.description += 'L';
    std::string badEscape = formatLine(entry(2));
    badEscape.insert(badEscape.size() - std::string("\tend\n").size(), "\\q");

    std::string text;
    text += "hatched something somewhere\n"; // foreign
    text += "\n";                            // foreign
    text += "dresk2\t" + good.substr(7);     // foreign
    text += good;                            // entry(1)
    text += good.substr(0, 40) + "\n";       // corrupt
    text += "dresk1\tgarbage\n";             // corrupt
    text += formatLine(tooLong);             // corrupt
    text += badEscape;                       // corrupt
    text += formatLine(longest);             // longest
    // Corrupt: a line whose line feed comes 100 bytes into the third block of the reader,
    // which must remember that it is still passing over the line and not take those 100
    // bytes for one of their own.
    text += "dresk1\t" + std::string(2 * 1024 * 1024 + 100 - text.size() - 7, 'x') + "\n";
    text += formatLine(entry(3));            // entry(3)
    text += good.substr(0, good.size() - 1); // corrupt: no line feed at the end

    test::writeFile(journal, text);
    for (const SendHistory& history : {SendHistory::read(journal), SendHistory::parse(text)}) {
        EXPECT_EQ(history.foreignLines(), 3u);
        EXPECT_EQ(history.corruptLines(), 6u);
        EXPECT_EQ(history.skippedLines(), 9u);
        EXPECT_EQ(entriesOf(history), (std::vector<JournalEntry>{entry(1), longest, entry(3)}));
    }
}

TEST_F(SendHistoryTest, ReadsLinesThatCrossTheBoundariesOfItsBlocks) {
    // About 5 MiB in lines of every length up to 40 KiB, so that the blocks of 1 MiB end
    // inside lines, on line feeds and inside escapes.
    std::vector<JournalEntry> written;
    std::string text;
    for (int i = 0; text.size() < 5 * 1024 * 1024; ++i) {
        written.push_back(entry(i, static_cast<std::size_t>(i * 7919) % (40 * 1024)));
        text += formatLine(written.back());
    }
    test::writeFile(journal, text);

    const SendHistory history = SendHistory::read(journal);
    EXPECT_EQ(history.skippedLines(), 0u);
    EXPECT_EQ(entriesOf(history), written);
}

TEST_F(SendHistoryTest, AJournalNotWrittenYetIsEmptyAndOneThatCannotBeReadSaysWhy) {
    const SendHistory missing = SendHistory::read(journal);
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(missing.error(), 0);

    std::filesystem::create_directory(journal);
    const SendHistory folder = SendHistory::read(journal);
    EXPECT_TRUE(folder.empty());
    EXPECT_EQ(folder.error(), EISDIR);
}

TEST_F(SendHistoryTest, ACancelledReadSaysSo) {
    test::writeFile(journal, formatLine(entry(1)));
    const std::atomic<bool> cancel{true};
    const SendHistory history = SendHistory::read(journal, &cancel);
    EXPECT_TRUE(history.cancelled());
    EXPECT_TRUE(history.empty());
}

} // namespace
} // namespace dresk::test