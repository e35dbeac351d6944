#include "journal/DuplicateGuard.h"
#include "journal/JournalIndex.h"
#include "support/CaseName.h"
#include "support/Privet.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dresk::test {
namespace {

JournalEntry sent(std::string when, std::string echo, std::string path, std::uint64_t size,
                  std::uint32_t crc, Outcome outcome = Outcome::Sent) {
    return {std::move(when), outcome, "", std::move(echo), std::move(path), size, crc, false, ""};
}

const std::string kCyrillicZip = test::kPrivetUtf8 + ".zip";
// The same name with its first letter in lower case ("п" for "П").
const std::string kCyrillicZipLower = "\xD0\xBF" + kCyrillicZip.substr(2);

// The journal every case looks into, oldest first.
const std::string& journalText() {
    static const std::string journal = [] {
        std::string text;
        for (const JournalEntry& e : {
                 sent("2024-01-10 10:00:00", "R50.SOFT", "/out/nodelist.a50", 100, 0x11111111),
                 sent("2024-02-10 10:00:00", "R50.SOFT", "/old/NODELIST.A50", 100, 0x11111111),
                 sent("2024-01-20 10:00:00", "R50.SOFT", "/out/nodelist.a50", 100, 0x11111111),
                 sent("2024-03-01 10:00:00", "R50.SOFT", "/out/fidodocs.zip", 200, 0x22222222,
                      Outcome::Failed),
                 sent("2024-03-01 11:00:00", "R50.SOFT", "/out/fidodocs.zip", 200, 0x22222222,
                      Outcome::Cancelled),
                 sent("2024-03-01 12:00:00", "R50.SOFT", "/out/fidodocs.zip", 200, 0x22222222,
                      Outcome::Stopped),
                 sent("2024-03-01 13:00:00", "R50.SOFT", "/out/fidodocs.zip", 200, 0x22222222,
                      Outcome::Refused),
                 sent("2024-03-02 10:00:00", "R50.SOFT", "/out/readme.txt", 300, 0x33333333),
                 sent("2024-03-03 10:00:00", "OTHER.ECHO", "/out/logo.gif", 400, 0x44444444),
                 sent("2024-03-04 10:00:00", "R50.SOFT", "/out/" + kCyrillicZip, 500, 0x55555555),
                 // Runs and their outcomes: a started line answered by an outcome line is no
                 // earlier send, one that nothing answers may have been.
                 sent("2024-04-01 10:00:00", "R50.SOFT", "/in/crashed.zip", 600, 0x66666666,
                      Outcome::Started),
                 sent("2024-04-02 10:00:00", "R50.SOFT", "/in/paired.zip", 700, 0x77777777,
                      Outcome::Started),
                 sent("2024-04-02 10:00:05", "R50.SOFT", "/in/paired.zip", 700, 0x77777777),
                 sent("2024-04-02 11:00:00", "R50.SOFT", "/in/failed.zip", 800, 0x88888888,
                      Outcome::Started),
                 sent("2024-04-02 11:00:05", "R50.SOFT", "/in/failed.zip", 800, 0x88888888,
                      Outcome::Failed),
                 sent("2024-04-03 10:00:00", "R50.SOFT", "/in/again.zip", 900, 0x99999999),
                 sent("2024-04-04 10:00:00", "R50.SOFT", "/in/again.zip", 900, 0x99999999,
                      Outcome::Started),
                 sent("2024-04-05 10:00:00", "R50.SOFT", "/in/resent.zip", 1000, 0xAAAAAAAA,
                      Outcome::Started),
                 sent("2024-04-06 10:00:00", "R50.SOFT", "/in/resent.zip", 1000, 0xAAAAAAAA,
                      Outcome::Started),
                 sent("2024-04-06 10:00:05", "R50.SOFT", "/in/resent.zip", 1000, 0xAAAAAAAA),
                 sent("2024-04-07 10:00:00", "R50.SOFT", "/in/twice.zip", 1100, 0xBBBBBBBB,
                      Outcome::Started),
                 sent("2024-04-07 11:00:00", "R50.SOFT", "/in/twice.zip", 1100, 0xBBBBBBBB,
                      Outcome::Started),
                 sent("2024-04-07 11:00:05", "R50.SOFT", "/in/twice.zip", 1100, 0xBBBBBBBB,
                      Outcome::Stopped),
                 sent("2024-04-08 10:00:00", "R50.SOFT", "/in/refused.zip", 1200, 0xCCCCCCCC,
                      Outcome::Started),
                 sent("2024-04-08 10:00:05", "R50.SOFT", "/in/refused.zip", 1200, 0xCCCCCCCC,
                      Outcome::Refused),
                 // Answered only by the outcome of another path, or of another echo's bytes.
                 sent("2024-04-09 10:00:00", "R50.SOFT", "/in/moved.zip", 1300, 0xDDDDDDDD,
                      Outcome::Started),
                 sent("2024-04-09 10:00:05", "R50.SOFT", "/elsewhere/moved.zip", 1300, 0xDDDDDDDD,
                      Outcome::Failed),
                 sent("2024-04-09 11:00:00", "R50.SOFT", "/in/echo.zip", 1400, 0xEEEEEEEE,
                      Outcome::Started),
                 sent("2024-04-09 11:00:05", "r50.soft", "/in/echo.zip", 1400, 0xEEEEEEEE,
                      Outcome::Failed),
             })
            text += formatLine(e);
        return text;
    }();
    return journal;
}

const SendHistory& history() {
    static const SendHistory history = SendHistory::parse(journalText());
    return history;
}

// The same journal as a watcher's index reads it from its file.
const JournalIndex& index() {
    static const TempDir dir;
    static const JournalIndex index = [] {
        writeFile(dir.file("dresk.log"), journalText());
        JournalIndex made(dir.file("dresk.log"));
        EXPECT_EQ(made.refresh(), 0);
        return made;
    }();
    return index;
}

// The guard as the window and dresk-hatch ask it, and as a watcher does.
std::vector<EarlierSend> find(bool fromIndex, std::string_view echo,
                              const std::vector<GuardTarget>& targets) {
    return fromIndex ? index().findEarlierSends(echo, targets)
                     : findEarlierSends(history(), echo, targets);
}

struct GuardCase {
    std::string name;
    std::string echo;
    GuardTarget target;
    std::optional<std::string> when; // of the send the guard should name; none for no match
    bool unknown = false;            // and it is a run of unknown fate
};

// Each case is asked of the journal read whole (false) and of a watcher's index (true).
class GuardCaseTest : public ::testing::TestWithParam<std::tuple<GuardCase, bool>> {};

TEST_P(GuardCaseTest, FindsTheLatestEarlierSendOfTheSameFileIntoTheSameEcho) {
    const auto& [c, fromIndex] = GetParam();
    ASSERT_EQ(history().size(), 29u);
    ASSERT_EQ(index().records(), 29u);
    const auto found = find(fromIndex, c.echo, {c.target});
    if (!c.when) {
        EXPECT_TRUE(found.empty());
        return;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].target, 0u);
    EXPECT_EQ(found[0].when, *c.when);
    EXPECT_EQ(found[0].unknown, c.unknown);
}

std::string guardCaseName(const ::testing::TestParamInfo<std::tuple<GuardCase, bool>>& info) {
    const auto& [c, fromIndex] = info.param;
    return caseName(::testing::TestParamInfo<GuardCase>(c, info.index)) +
           (fromIndex ? "_index" : "_history");
}

INSTANTIATE_TEST_SUITE_P(
    Targets, GuardCaseTest,
    ::testing::Combine(
        ::testing::Values(
            // The latest is the one written last, and it was sent from another folder.
            GuardCase{"same file into the same echo",
                      "R50.SOFT",
                      {"/home/new/nodelist.a50", 100, 0x11111111},
                      "2024-01-20 10:00:00"},
            GuardCase{"echo in other case",
                      "r50.Soft",
                      {"/out/readme.txt", 300, 0x33333333},
                      "2024-03-02 10:00:00"},
            GuardCase{"name in other case",
                      "R50.SOFT",
                      {"/out/README.TXT", 300, 0x33333333},
                      "2024-03-02 10:00:00"},
            GuardCase{"same Cyrillic name",
                      "R50.SOFT",
                      {"/x/" + kCyrillicZip, 500, 0x55555555},
                      "2024-03-04 10:00:00"},
            GuardCase{"another echo", "R50.HARD", {"/out/readme.txt", 300, 0x33333333}, {}},
            GuardCase{
                "sent into another echo only", "R50.SOFT", {"/out/logo.gif", 400, 0x44444444}, {}},
            GuardCase{
                "same name, another CRC", "R50.SOFT", {"/out/readme.txt", 300, 0x33333334}, {}},
            GuardCase{
                "same name, another size", "R50.SOFT", {"/out/readme.txt", 301, 0x33333333}, {}},
            GuardCase{"same contents, another name",
                      "R50.SOFT",
                      {"/out/readme.1st", 300, 0x33333333},
                      {}},
            GuardCase{"earlier runs failed, were cancelled, stopped or refused",
                      "R50.SOFT",
                      {"/out/fidodocs.zip", 200, 0x22222222},
                      {}},
            // Only ASCII letters are folded: other bytes of a name must match as they are.
            GuardCase{"Cyrillic name in other case",
                      "R50.SOFT",
                      {"/x/" + kCyrillicZipLower, 500, 0x55555555},
                      {}},
            GuardCase{"a run nothing answered",
                      "R50.SOFT",
                      {"/elsewhere/CRASHED.ZIP", 600, 0x66666666},
                      "2024-04-01 10:00:00",
                      true},
            GuardCase{"a run answered by its sent line",
                      "R50.SOFT",
                      {"/in/paired.zip", 700, 0x77777777},
                      "2024-04-02 10:00:05"},
            GuardCase{"a run answered by its failure",
                      "R50.SOFT",
                      {"/in/failed.zip", 800, 0x88888888},
                      {}},
            GuardCase{"sent, then a run nothing answered",
                      "R50.SOFT",
                      {"/in/again.zip", 900, 0x99999999},
                      "2024-04-04 10:00:00",
                      true},
            GuardCase{"a run nothing answered, then sent again",
                      "R50.SOFT",
                      {"/in/resent.zip", 1000, 0xAAAAAAAA},
                      "2024-04-06 10:00:05"},
            // An outcome answers the latest run not yet answered: the earlier start stays open.
            GuardCase{"two runs and one outcome",
                      "R50.SOFT",
                      {"/in/twice.zip", 1100, 0xBBBBBBBB},
                      "2024-04-07 10:00:00",
                      true},
            GuardCase{"a refusal answers no run",
                      "R50.SOFT",
                      {"/in/refused.zip", 1200, 0xCCCCCCCC},
                      "2024-04-08 10:00:00",
                      true},
            GuardCase{"an outcome of another path answers no run",
                      "R50.SOFT",
                      {"/in/moved.zip", 1300, 0xDDDDDDDD},
                      "2024-04-09 10:00:00",
                      true},
            GuardCase{"an outcome of another echo spelling answers no run",
                      "R50.SOFT",
                      {"/in/echo.zip", 1400, 0xEEEEEEEE},
                      "2024-04-09 11:00:00",
                      true},
            GuardCase{
                "a run into another echo", "R50.HARD", {"/in/crashed.zip", 600, 0x66666666}, {}}),
        ::testing::Bool()),
    guardCaseName);

TEST(DuplicateGuardTest, AnswersForEachTargetInTargetOrder) {
    const std::vector<GuardTarget> targets = {
        {"/a/readme.txt", 300, 0x33333333},  {"/a/unknown.zip", 1, 1},
        {"nodelist.a50", 100, 0x11111111},   {"/b/readme.txt", 300, 0x33333333},
        {"/c/crashed.zip", 600, 0x66666666},
    };
    for (const bool fromIndex : {false, true}) {
        SCOPED_TRACE(fromIndex ? "index" : "history");
        const auto found = find(fromIndex, "R50.SOFT", targets);
        ASSERT_EQ(found.size(), 4u);
        EXPECT_EQ(found[0].target, 0u);
        EXPECT_EQ(found[0].path, "/out/readme.txt");
        EXPECT_EQ(found[1].target, 2u);
        EXPECT_EQ(found[1].when, "2024-01-20 10:00:00");
        EXPECT_EQ(found[2].target, 3u);
        EXPECT_EQ(found[2].when, "2024-03-02 10:00:00");
        EXPECT_EQ(found[3].target, 4u);
        EXPECT_EQ(found[3].path, "/in/crashed.zip");
        EXPECT_TRUE(found[3].unknown);
    }
}

} // namespace
} // namespace dresk::test