// The rules of the watched folders as dresk.ini spells them: what a good rule gives, and that
// every fault refuses all of them, naming its section and key.
#include "watch/WatchRules.h"

#include "browse/DirectoryListing.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace dresk::test {
namespace {

namespace fs = std::filesystem;

// A profile in a temporary folder: two folders that a rule can watch, and a configuration that
// declares the three echoes which good rules may name.
class Rules : public ::testing::Test {
protected:
    Rules() {
        fs::create_directory(dir.file("in"));
        fs::create_directory(dir.file("soft"));
        writeFile(dir.file("olvane.cfg"), "filearea R50.NODELIST /a\nfilearea R50.SOFT /b\n"
                                          "filearea UUE.PICS /c\n");
    }

    // Takes the text of dresk.ini itself, so no such file is written. The temporary folder is the
    // base for relative paths, and the lookup is built from olvane.cfg at each call, so tests
    // share nothing through it.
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
    // The section prefix is found in either case, and [path] gives no rule. The retry list mixes a
    // comma, a blank and a semicolon: "1, 2;3" must give 1, 2 and 3 seconds.
    const WatchRulesRead read = this->read("[path]\nconfig=x\n"
                                           "[watch.nodelist]\ndir=in/\nmask=NODELIST.*;NODEDIFF.*\n"
                                           "echo=r50.nodelist\ndesc=Нодлист\nowndesc=1\ndelete=1\n"
                                           "settle=0\nretry=1, 2;3\n"
                                           "[Watch.Soft]\ndir=" +
                                           dir.file("soft") + "\necho=uue.pics\n");
    // The message is only built when the assertion fails, so front() is not called on an empty
    // list.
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
    // This section gives only dir and echo, so everything else checked here is a default. Of the
    // default retry delays only the number is held fast, not their lengths.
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
    // Three messages come from this text, in the order of the sections. [watch.a] names an unknown
    // echo; [watch.b] takes the folder of [watch.a], which counts as watched although that rule is
    // itself refused; and its settle time is below 0. [watch.good] uses the other folder, so it
    // adds no message of its own.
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
    // An empty list is not the same as nothing: it expects a good rule that has no delays.
    std::optional<std::vector<int>> delays; // nothing: refused
};

// WithParamInterface adds only GetParam(). TestWithParam would bring in ::testing::Test a second
// time, beside the one that Rules derives from.
class RetryDelays : public Rules, public ::testing::WithParamInterface<RetryCase> {};

// The delays between runs of a failing file: what each spelling gives, and what is refused.
TEST_P(RetryDelays, AreReadOrRefused) {
    const RetryCase& c = GetParam();
    // The other keys are good, so a problem told here can only come from retry.
    const WatchRulesRead read =
        this->read("[watch.in]\ndir=in\necho=R50.SOFT\nretry=" + c.written + "\n");
    if (!c.delays) {
        EXPECT_TRUE(read.rules.empty());
        ASSERT_EQ(read.problems.size(), 1u);
        EXPECT_EQ(read.problems[0], "[watch.in] retry=" + c.written +
                                        ": must be at most 10 numbers of seconds from 1 to "
                                        "86400, separated by commas");
        // A refused text leaves no rule, so going on would read rules[0] of an empty list.
        return;
    }
    ASSERT_TRUE(read.problems.empty()) << read.problems.front();
    ASSERT_EQ(read.rules.size(), 1u);
    std::vector<int> delays;
    for (const std::chrono::seconds delay : read.rules[0].retries)
        delays.push_back(static_cast<int>(delay.count()));
    EXPECT_EQ(delays, *c.delays);
}

// Empty parts are skipped: ",5,,7 " gives 5 and 7, the blank after 7 being dropped. An empty value
// gives no delays, while a section without the key gets three. Limits are tried on both sides: ten
// delays pass and eleven do not, 86400 passes and 86401 does not. In "60,-1" and "60,1m" the good
// 60 does not save the list, as one bad part refuses it whole.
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

// Brings one rule to both readers: check() hands over its entries as they are, and sectionText()
// spells the same entries as a section for read().
class RuleCheck : public Rules {
protected:
    // Uses the same configuration, base folder and code pages as read(), so a difference between
    // the two answers comes from the functions tested and not from what they were given. The rule
    // is compared with the sections in others, by default none.
    WatchRuleCheck check(const std::string& name, const WatchEntries& entries,
                         const std::vector<WatchSection>& others = {}) const {
        const CodePages pages = CodePages::create("CP1251", "CP866");
        const EchoLookup echoes(
            std::make_shared<const EchoList>(EchoList::load(dir.file("olvane.cfg"), dir.str())),
            pages);
        return checkWatchRule(name, entries, dir.str(), echoes, pages, others);
    }
    // Values are written without any escaping, so a value with a line break would become two lines
    // of the section. Such a value can only be tested through check().
    static std::string sectionText(const std::string& name, const WatchEntries& entries) {
        std::string text = "[watch." + name + "]\n";
        for (const auto& [key, value] : entries)
            text += key + "=" + value + "\n";
        return text;
    }
    // Drops the keys, which leaves plain texts that can be compared with the problems of read().
    static std::vector<std::string> messages(const WatchRuleCheck& check) {
        std::vector<std::string> messages;
        for (const WatchRuleProblem& problem : check.problems)
            messages.push_back(problem.message);
        return messages;
    }
};

struct CheckCase {
    const char* name;
    WatchEntries entries;
    // Empty for a rule that must be accepted; the test takes this to decide whether a rule is
    // expected.
    std::vector<std::string> keys; // of the problems, in their order
};

class RuleChecks : public RuleCheck, public ::testing::WithParamInterface<CheckCase> {};

// The window checks a rule as it is typed; what it says must be what the watcher will say of
// the same section, word for word.
TEST_P(RuleChecks, SayWhatTheWatcherSays) {
    const CheckCase& c = GetParam();
    // Both sides need the same name, since each message begins with the section it is about.
    const WatchRuleCheck check = this->check("r", c.entries);
    const WatchRulesRead read = this->read(sectionText("r", c.entries));
    EXPECT_EQ(messages(check), read.problems);
    std::vector<std::string> keys;
    for (const WatchRuleProblem& problem : check.problems)
        keys.push_back(problem.key);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(check.rule.has_value(), c.keys.empty());
    if (check.rule) {
        ASSERT_EQ(read.rules.size(), 1u);
        EXPECT_EQ(check.rule->directory, read.rules[0].directory);
        EXPECT_EQ(check.rule->echo, read.rules[0].echo);
    }
}

// A fault does not end the check: FlagsAndTimes has four, and all are told in the order of its
// keys. Its 86401 is one above the longest settle time, and its 0 one below the shortest retry
// delay. FileForFolder names something that exists but is no folder, and the description holds
// characters that neither code page has.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleChecks,
    ::testing::Values(CheckCase{"Good", {{"dir", "in"}, {"echo", "r50.soft"}, {"settle", "0"}}, {}},
                      CheckCase{"UnknownEcho", {{"dir", "in"}, {"echo", "R50.NOWHERE"}}, {"echo"}},
                      CheckCase{"NothingGiven", {{"dir", ""}, {"echo", ""}}, {"dir", "echo"}},
                      CheckCase{"MissingFolder", {{"dir", "gone"}, {"echo", "R50.SOFT"}}, {"dir"}},
                      CheckCase{
                          "FileForFolder", {{"dir", "olvane.cfg"}, {"echo", "R50.SOFT"}}, {"dir"}},
                      CheckCase{"DescriptionBeyondTheCodePage",
                                {{"dir", "in"}, {"echo", "R50.SOFT"}, {"desc", "日本"}},
                                {"desc"}},
                      CheckCase{"FlagsAndTimes",
                                {{"dir", "in"},
                                 {"echo", "R50.SOFT"},
                                 {"owndesc", "2"},
                                 {"delete", "yes"},
                                 {"settle", "86401"},
                                 {"retry", "0"}},
                                {"owndesc", "delete", "settle", "retry"}}),
    caseName<CheckCase>);

TEST_F(RuleCheck, OtherRulesAreWhatTheWatcherComparesWith) {
    // The same folder is spelled in two ways, here absolute with a slash at its end and in the
    // checked rule as "in", so the comparison has to be made on resolved paths. The section needs
    // no echo here because only the rule "b" is judged; in the text for read() it has one, or its
    // absence would add a problem.
    const std::vector<WatchSection> others = {{"a", {{"dir", dir.file("in") + "/"}}}};
    const WatchRuleCheck same = check("b", {{"dir", "in"}, {"echo", "R50.SOFT"}}, others);
    const WatchRulesRead read = this->read("[watch.a]\ndir=" + dir.file("in") +
                                           "/\necho=R50.SOFT\n[watch.b]\ndir=in\necho=R50.SOFT\n");
    EXPECT_EQ(messages(same), read.problems);
    // Two empty lists would be equal too, so the text itself is also required.
    EXPECT_EQ(messages(same),
              std::vector<std::string>{"[watch.b] dir=in: [watch.a] watches this folder already"});

    // "A" collides with "a": names are compared without regard to case. The other folder is used
    // so that the name is the only fault.
    const WatchRuleCheck taken = check("A", {{"dir", "soft"}, {"echo", "R50.SOFT"}}, others);
    EXPECT_EQ(messages(taken),
              std::vector<std::string>{"[watch.A]: another watched folder has this name already"});
    EXPECT_FALSE(taken.rule);
}

TEST_F(RuleCheck, WhatDreskIniCannotHoldIsTold) {
    // No echo is given either, yet only the name is told: a name that cannot be written stops the
    // check before the keys.
    EXPECT_EQ(messages(check("a]b", {{"dir", "in"}})),
              std::vector<std::string>{"[watch.a]b]: a name cannot hold ] or a line break, nor "
                                       "begin or end with a blank"});
    const WatchRuleCheck broken =
        check("a", {{"dir", "in"}, {"echo", "R50.SOFT"}, {"desc", "x\ny"}});
    EXPECT_EQ(messages(broken),
              std::vector<std::string>{"[watch.a] desc: cannot hold a line break"});
    EXPECT_FALSE(broken.rule);
    EXPECT_EQ(messages(check("", {{"dir", "in"}, {"echo", "R50.SOFT"}})),
              std::vector<std::string>{"[watch.] : a watched folder needs a name: [watch.NAME]"});
}

TEST_F(RuleCheck, SectionsAreListedAsWritten) {
    // Listing judges nothing: the unknown key stays, and a section lacking its folder or echo is
    // listed too. The order is that of the text, b before a, and the prefix may be in capitals.
    const auto sections =
        watchSections("[path]\nconfig=c\n[watch.b]\ndir=x\nbogus=1\n[WATCH.a]\necho=E\n");
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].name, "b");
    EXPECT_EQ(sections[0].entries, (WatchEntries{{"dir", "x"}, {"bogus", "1"}}));
    EXPECT_EQ(sections[1].name, "a");
    EXPECT_EQ(sections[1].entries, (WatchEntries{{"echo", "E"}}));
}

TEST_F(RuleCheck, FilesMatchingAreTheFilesTheMaskAdmits) {
    writeFile(dir.file("in/NODELIST.001"), "n");
    writeFile(dir.file("in/nodediff.a01"), "d");
    writeFile(dir.file("in/readme.txt"), "r");
    fs::create_directory(dir.file("in/NODELIST.dir"));
    // Case matters neither for the mask nor for the order: nodediff.a01 matches NODEDIFF.* and
    // comes first, though byte order would put the capitals before it. The folder NODELIST.dir
    // fits the mask but is no file.
    EXPECT_EQ(filesMatching(dir.file("in"), "NODELIST.*;NODEDIFF.*"),
              (std::vector<std::string>{"nodediff.a01", "NODELIST.001"}));
    // An empty mask admits every file, and the folder is still not counted.
    EXPECT_EQ(filesMatching(dir.file("in"), "").size(), 3u);
    // A folder that cannot be listed throws, so it is not mistaken for one where nothing matches.
    EXPECT_THROW(filesMatching(dir.file("gone"), "*"), ListingError);
}

} // namespace
} // namespace dresk::test
