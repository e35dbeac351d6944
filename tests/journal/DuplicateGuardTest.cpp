#include "journal/DuplicateGuard.h"
#include "support/CaseName.h"
#include "support/Privet.h"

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
const SendHistory& history() {
    static const SendHistory history = [] {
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
             })
            text += formatLine(e);
        return SendHistory::parse(text);
    }();
    return history;
}

struct GuardCase {
    std::string name;
    std::string echo;
    GuardTarget target;
    std::optional<std::string> when; // of the send the guard should name; none for no match
};

class GuardCaseTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(GuardCaseTest, FindsTheLatestEarlierSendOfTheSameFileIntoTheSameEcho) {
    ASSERT_EQ(history().size(), 10u);
    const auto found = findEarlierSends(history(), GetParam().echo, {GetParam().target});
    if (!GetParam().when) {
        EXPECT_TRUE(found.empty());
        return;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].target, 0u);
    EXPECT_EQ(found[0].when, *GetParam().when);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, GuardCaseTest,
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
        GuardCase{"same name, another CRC", "R50.SOFT", {"/out/readme.txt", 300, 0x33333334}, {}},
        GuardCase{"same name, another size", "R50.SOFT", {"/out/readme.txt", 301, 0x33333333}, {}},
        GuardCase{
            "same contents, another name", "R50.SOFT", {"/out/readme.1st", 300, 0x33333333}, {}},
        GuardCase{"earlier runs failed, were cancelled, stopped or refused",
                  "R50.SOFT",
                  {"/out/fidodocs.zip", 200, 0x22222222},
                  {}},
        // Only ASCII letters are folded: other bytes of a name must match as they are.
        GuardCase{"Cyrillic name in other case",
                  "R50.SOFT",
                  {"/x/" + kCyrillicZipLower, 500, 0x55555555},
                  {}}),
    test::caseName<GuardCase>);

TEST(DuplicateGuardTest, AnswersForEachTargetInTargetOrder) {
    const std::vector<GuardTarget> targets = {
        {"/a/readme.txt", 300, 0x33333333},
        {"/a/unknown.zip", 1, 1},
        {"nodelist.a50", 100, 0x11111111},
        {"/b/readme.txt", 300, 0x33333333},
    };
    const auto found = findEarlierSends(history(), "R50.SOFT", targets);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].target, 0u);
    EXPECT_EQ(found[0].path, "/out/readme.txt");
    EXPECT_EQ(found[1].target, 2u);
    EXPECT_EQ(found[1].when, "2024-01-20 10:00:00");
    EXPECT_EQ(found[2].target, 3u);
    EXPECT_EQ(found[2].when, "2024-03-02 10:00:00");
}

} // namespace
} // namespace dresk::test