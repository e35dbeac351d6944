// Started lines and the outcome lines that answer them: in the journal read whole, and in a
// watcher's index that reads only what was appended since it last looked.
#include "journal/RunPairing.h"
#include "base/Platform.h"
#include "journal/JournalIndex.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace dresk::test {
namespace {

// A line of a run of "/in/a.zip" (100 bytes, CRC 1) into R50.SOFT, one a second.
JournalEntry line(Outcome outcome, int second, std::string path = "/in/a.zip",
                  std::string echo = "R50.SOFT", std::uint64_t size = 100) {
    char when[32];
    std::snprintf(when, sizeof when, "2024-05-01 10:%02d:%02d", second / 60, second % 60);
    return {when, outcome, "", std::move(echo), std::move(path), size, 1, false, ""};
}

constexpr Outcome S = Outcome::Started;
constexpr Outcome Sent = Outcome::Sent;
constexpr Outcome F = Outcome::Failed;

struct PairingCase {
    std::string name;
    std::vector<JournalEntry> lines; // oldest first
    std::vector<std::size_t> unresolved;
};

class Pairing : public ::testing::TestWithParam<PairingCase> {};

TEST_P(Pairing, LeavesTheStartsNoOutcomeAnswersUnresolved) {
    std::string text;
    for (const JournalEntry& e : GetParam().lines)
        text += formatLine(e);
    EXPECT_EQ(unresolvedStarts(SendHistory::parse(text)), GetParam().unresolved);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pairing,
    ::testing::Values(
        PairingCase{"a start alone", {line(S, 0)}, {0}},
        PairingCase{"a start and its outcome", {line(S, 0), line(Sent, 1)}, {}},
        PairingCase{"every outcome of a run answers",
                    {line(S, 0), line(F, 1), line(S, 2), line(Outcome::Cancelled, 3), line(S, 4),
                     line(Outcome::Stopped, 5)},
                    {}},
        PairingCase{"an outcome before the start", {line(F, 0), line(S, 1)}, {1}},
        PairingCase{"two starts and one outcome: the older stays open",
                    {line(S, 0), line(S, 1), line(Sent, 2)},
                    {0}},
        PairingCase{"two outcomes answer one start", {line(S, 0), line(F, 1), line(Sent, 2)}, {}},
        PairingCase{"runs in between",
                    {line(S, 0), line(S, 1, "/in/b.zip"), line(F, 2, "/in/b.zip"), line(S, 3),
                     line(Sent, 4)},
                    {0}},
        PairingCase{"a refusal answers nothing", {line(S, 0), line(Outcome::Refused, 1)}, {0}},
        PairingCase{"another size", {line(S, 0), line(Sent, 1, "/in/a.zip", "R50.SOFT", 101)}, {0}},
        PairingCase{"another path", {line(S, 0), line(Sent, 1, "/IN/a.zip")}, {0}},
        PairingCase{
            "the echo in other case", {line(S, 0), line(Sent, 1, "/in/a.zip", "r50.soft")}, {0}}),
    caseName<PairingCase>);

// --- The index, as a watcher keeps it ---------------------------------------------------------

class Index : public ::testing::Test {
protected:
    void append(const std::string& text) const {
        std::FILE* f = std::fopen(path.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // What the guard says of a.zip after the index looked again: nothing, sent or unknown.
    std::string verdict() {
        EXPECT_EQ(index.refresh(), 0);
        const auto found = index.findEarlierSends("R50.SOFT", {{"/new/a.zip", 100, 1}});
        if (found.empty())
            return "none";
        return (found[0].unknown ? "unknown " : "sent ") + found[0].when;
    }

    TempDir dir;
    std::string path = dir.file("dresk.log");
    JournalIndex index{path};
};

TEST_F(Index, ReadsOnlyWhatWasAppendedAndAnswersAsTheWholeJournalWould) {
    EXPECT_EQ(verdict(), "none"); // no journal yet
    append(formatLine(line(S, 0)));
    EXPECT_EQ(verdict(), "unknown 2024-05-01 10:00:00");
    // Half a line, as a writer has it on its way: left for the next look.
    const std::string outcome = formatLine(line(F, 1));
    append(outcome.substr(0, 20));
    EXPECT_EQ(verdict(), "unknown 2024-05-01 10:00:00");
    append(outcome.substr(20));
    EXPECT_EQ(verdict(), "none");
    append(formatLine(line(S, 2)) + formatLine(line(Sent, 3)) + formatLine(line(S, 4)));
    EXPECT_EQ(verdict(), "unknown 2024-05-01 10:00:04");
    append(formatLine(line(Outcome::Stopped, 5)));
    EXPECT_EQ(verdict(), "sent 2024-05-01 10:00:03");
    EXPECT_EQ(index.records(), 6u);
}

TEST_F(Index, StartsAnewWhenTheJournalIsMovedAwayReplacedOrCutShort) {
    if constexpr (platform::kWindows)
        GTEST_SKIP() << "a journal held open is not replaced by a rename there (wine refuses it even with delete sharing)";
    append(formatLine(line(Sent, 0)));
    EXPECT_EQ(verdict(), "sent 2024-05-01 10:00:00");
    std::filesystem::rename(path, dir.file("dresk.log.1"));
    EXPECT_EQ(verdict(), "none");
    append(formatLine(line(S, 1)));
    EXPECT_EQ(verdict(), "unknown 2024-05-01 10:00:01");
    // Replaced by another file.
    writeFile(dir.file("other"), formatLine(line(Sent, 2)) + formatLine(line(F, 3)));
    std::filesystem::rename(dir.file("other"), path);
    EXPECT_EQ(verdict(), "sent 2024-05-01 10:00:02");
    EXPECT_EQ(index.records(), 2u);
    // Emptied in place, then written again.
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fclose(f);
    }
    append(formatLine(line(S, 4)));
    EXPECT_EQ(verdict(), "unknown 2024-05-01 10:00:04");
    EXPECT_EQ(index.records(), 1u);
}

} // namespace
} // namespace dresk::test
