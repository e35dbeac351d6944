// The rules of the watched folders as dresk.ini spells them: what a good rule gives, and that
// every fault refuses all of them, naming its section and key.
#include "watch/WatchRules.h"

#include "support/CaseName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace dresk::test {
namespace {

namespace fs = std::filesystem;

class Rules : public ::testing::Test {
protected:
    Rules() {
        fs::create_directory(dir.file("in"));
        fs::create_directory(dir.file("soft"));
        writeFile(dir.file("olvane.cfg"), "filearea R50.NODELIST /a\nfilearea R50.SOFT /b\n"
                                          "filearea UUE.PICS /c\n");
    }

    WatchRulesRead read(const std::string& ini) const {
        const CodePages pages = CodePages::create("CP1251", "CP866");
        const EchoLookup echoes(
            std::make_shared<const EchoList>(EchoList::load(dir.file("olvane.cfg"), dir.str())),
            pages);
        return readWatchRules(ini, dir.str(), echoes, pages);
    }

    TempDir dir;
};

TEST_F(Rules, ReadsEveryRuleWithItsDefaults) {
    const WatchRulesRead read = this->read("[path]\nconfig=x\n"
                                           "[watch.nodelist]\ndir=in/\nmask=NODELIST.*;NODEDIFF.*\n"
                                           "echo=r50.nodelist\ndesc=Нодлист\nowndesc=1\ndelete=1\n"
                                           "settle=0\nretry=1, 2;3\n"
                                           "[Watch.Soft]\ndir=" +
                                           dir.file("soft") + "\necho=uue.pics\n");
    ASSERT_TRUE(read.problems.empty()) << read.problems.front();
    ASSERT_EQ(read.rules.size(), 2u);
    const WatchRule& nodelist = read.rules[0];
    EXPECT_EQ(nodelist.name, "nodelist");
    EXPECT_EQ(nodelist.directory, dir.file("in")) << "relative to the profile, without the slash";
    EXPECT_EQ(nodelist.mask, "NODELIST.*;NODEDIFF.*");
    EXPECT_EQ(nodelist.echo, "R50.NODELIST") << "as the configuration spells it";
    EXPECT_EQ(nodelist.description, "Нодлист");
    EXPECT_TRUE(nodelist.ownDescriptions);
    EXPECT_TRUE(nodelist.deleteAfterSend);
    EXPECT_EQ(nodelist.settle, std::chrono::seconds(0));
    EXPECT_EQ(nodelist.retries,
              (std::vector<std::chrono::seconds>{std::chrono::seconds(1), std::chrono::seconds(2),
                                                 std::chrono::seconds(3)}));
    const WatchRule& soft = read.rules[1];
    EXPECT_EQ(soft.echo, "UUE.PICS") << "the UUE. family counts, as in the window";
    EXPECT_EQ(soft.mask, "*");
    EXPECT_FALSE(soft.ownDescriptions);
    EXPECT_FALSE(soft.deleteAfterSend);
    EXPECT_EQ(soft.settle, std::chrono::seconds(10));
    EXPECT_EQ(soft.retries.size(), 3u);
}

// Two faults in two rules: both are told, and neither rule is kept, nor the good one beside.
TEST_F(Rules, AnyFaultRefusesEveryRuleAndEachFaultIsTold) {
    const WatchRulesRead read = this->read("[watch.good]\ndir=soft\necho=R50.SOFT\n"
                                           "[watch.a]\ndir=in\necho=R50.NOWHERE\n"
                                           "[watch.b]\ndir=in\necho=R50.SOFT\nsettle=-1\n");
    EXPECT_TRUE(read.rules.empty());
    ASSERT_EQ(read.problems.size(), 3u);
    EXPECT_EQ(read.problems[0],
              "[watch.a] echo=R50.NOWHERE: the configuration declares no such echo");
    EXPECT_EQ(read.problems[1], "[watch.b] dir=in: [watch.a] watches this folder already");
    EXPECT_EQ(read.problems[2], "[watch.b] settle=-1: must be a number of seconds from 0 to 86400");
}

struct RetryCase {
    const char* name;
    std::string written;
    std::optional<std::vector<int>> delays; // nothing: refused
};

class RetryDelays : public Rules, public ::testing::WithParamInterface<RetryCase> {};

// The delays between runs of a failing file: what each spelling gives, and what is refused.
TEST_P(RetryDelays, AreReadOrRefused) {
    const RetryCase& c = GetParam();
    const WatchRulesRead read =
        this->read("[watch.in]\ndir=in\necho=R50.SOFT\nretry=" + c.written + "\n");
    if (!c.delays) {
        EXPECT_TRUE(read.rules.empty());
        ASSERT_EQ(read.problems.size(), 1u);
        EXPECT_EQ(read.problems[0], "[watch.in] retry=" + c.written +
                                        ": must be at most 10 numbers of seconds from 1 to "
                                        "86400, separated by commas");
        return;
    }
    ASSERT_TRUE(read.problems.empty()) << read.problems.front();
    ASSERT_EQ(read.rules.size(), 1u);
    std::vector<int> delays;
    for (const std::chrono::seconds delay : read.rules[0].retries)
        delays.push_back(static_cast<int>(delay.count()));
    EXPECT_EQ(delays, *c.delays);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RetryDelays,
    ::testing::Values(RetryCase{"NoneAtAll", "", std::vector<int>{}},
                      RetryCase{"One", "60", std::vector<int>{60}},
                      RetryCase{"EmptyPartsLeftOut", ",5,,7 ", std::vector<int>{5, 7}},
                      RetryCase{"TenAtMost", "1,2,3,4,5,6,7,8,9,10",
                                std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      RetryCase{"Eleven", "1,2,3,4,5,6,7,8,9,10,11", std::nullopt},
                      RetryCase{"LongestDelay", "86400", std::vector<int>{86400}},
                      RetryCase{"TooLong", "86401", std::nullopt},
                      RetryCase{"Negative", "60,-1", std::nullopt},
                      RetryCase{"NotANumber", "60,1m", std::nullopt}),
    caseName<RetryCase>);

} // namespace
} // namespace dresk::test
