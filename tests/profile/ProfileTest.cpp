#include "profile/Profile.h"

#include "base/Platform.h"
#include "base/SystemLocale.h"

#include "catalogue/EchoLookup.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace dresk::test {
namespace {

using Kind = ProfileProblem::Kind;

TEST(Profile, OpensDreskIniOnceWithEveryKey) {
    TempDir dir;
    writeFile(dir.file("dresk.ini"),
              "[path]\r\nconfig=/etc/olvane/config\r\nkelto=/usr/bin/kelto\r\n"
              "last=/srv/out\r\n[Options]\r\npref_fecho=R50.FILES\r\ndupguard=0\r\n"
              "DescFromFile=1\r\nlanguage=en\r\ndesclen=70\r\n"
              "[codepages]\r\nansi=CP1251\r\noem=CP866\r\ndiz=CP437\r\n");
    const Profile profile = Profile::open(dir.str());
    // What was read stays what the profile holds, whatever the file becomes.
    writeFile(dir.file("dresk.ini"), "[path]\nconfig=/elsewhere\n");

    EXPECT_FALSE(profile.settingsMissing());
    EXPECT_TRUE(profile.problems().empty());
    EXPECT_EQ(profile.directory(), dir.str());
    EXPECT_EQ(profile.settingsPath(), dir.file("dresk.ini"));
    EXPECT_EQ(profile.journalPath(), dir.file("dresk.log"));
    const Settings& s = profile.settings();
    EXPECT_EQ(s.configPath, "/etc/olvane/config");
    EXPECT_EQ(s.processorPath, "/usr/bin/kelto");
    EXPECT_EQ(s.lastDirectory, "/srv/out");
    EXPECT_EQ(s.preferredEcho, "R50.FILES");
    EXPECT_FALSE(s.askBeforeSendingAgain);
    EXPECT_TRUE(s.descriptionsFromFiles);
    EXPECT_EQ(s.language, "en");
    EXPECT_EQ(s.descriptionLength, 70u);
    EXPECT_EQ(profile.pages().ansiName(), "CP1251");
    EXPECT_EQ(profile.pages().oemName(), "CP866");
    EXPECT_EQ(profile.pages().dizName(), "CP437");

    // A send's defaults come from the same reading.
    const SendPlan plan = profile.sendDefaults("/srv/out");
    EXPECT_EQ(plan.processorPath, "/usr/bin/kelto");
    EXPECT_EQ(plan.configPath, "/etc/olvane/config");
    EXPECT_EQ(plan.workingDirectory, "/srv/out");
    EXPECT_EQ(plan.journalPath, dir.file("dresk.log"));
    EXPECT_EQ(plan.descriptionLength, 70u);
    EXPECT_FALSE(plan.guard);
    EXPECT_TRUE(plan.ownDescriptions);
    EXPECT_EQ(plan.pages.ansiName(), "CP1251");
    EXPECT_TRUE(plan.files.empty());
}

TEST(Profile, WhatIsWrongWithDreskIniComesAsValues) {
    TempDir dir;
    {
        const Profile none = Profile::open(dir.str());
        EXPECT_TRUE(none.settingsMissing());
        EXPECT_TRUE(none.problems().empty());
        EXPECT_TRUE(none.settings().askBeforeSendingAgain);
        EXPECT_EQ(none.missingPaths(true),
                  (std::vector<ProfileProblem>{{Kind::NoConfiguration, dir.file("dresk.ini"), 0},
                                               {Kind::NoProcessor, dir.file("dresk.ini"), 0}}));
        EXPECT_EQ(none.missingPaths(false),
                  (std::vector<ProfileProblem>{{Kind::NoConfiguration, dir.file("dresk.ini"), 0}}));
    }
    {
        // A directory opens, but does not read: a case that holds for root too.
        std::filesystem::create_directory(dir.file("dresk.ini"));
        const Profile unreadable = Profile::open(dir.str());
        EXPECT_TRUE(unreadable.settingsMissing());
        EXPECT_EQ(unreadable.problems(),
                  (std::vector<ProfileProblem>{
                      {Kind::SettingsUnreadable, dir.file("dresk.ini"), EISDIR}}));
        std::filesystem::remove(dir.file("dresk.ini"));
    }
    {
        writeFile(dir.file("dresk.ini"), "[codepages]\nansi=CP1251\noem=NO-SUCH-PAGE\n");
        const Profile unknown = Profile::open(dir.str());
        EXPECT_EQ(unknown.problems(),
                  (std::vector<ProfileProblem>{{Kind::UnknownCodePage, "oem=NO-SUCH-PAGE", 0}}));
        EXPECT_EQ(unknown.pages().ansiName(), "CP1251");
        // Replaced by the system's own: the locale's code set, or Windows' "OEM" page.
        EXPECT_EQ(unknown.pages().oemName(),
                  platform::kWindows ? systemOemCodeSet() : CodePages::localeCodeSet());
    }
}

TEST(Profile, EchoesAreReadFromWhereTheProcessorRuns) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "run");
    writeFile(dir.file("run/olvane.cfg"), "filearea R50.SOFT /a\ninclude gone.inc\n"
                                          "filearea SU.FILES /b\n");
    writeFile(dir.file("dresk.ini"), "[path]\nconfig=olvane.cfg\nkelto=/bin/true\n");
    const Profile profile = Profile::open(dir.str());

    const EchoesLoad load = profile.loadEchoes(dir.file("run"));
    EXPECT_TRUE(load.configurationRead);
    ASSERT_NE(load.echoes, nullptr);
    EXPECT_EQ(load.echoes->size(), 2u);
    ASSERT_EQ(load.problems.size(), 1u);
    EXPECT_EQ(load.problems[0].kind, Kind::IncludeUnreadable);
    EXPECT_EQ(load.problems[0].error, ENOENT);

    const EchoesLoad elsewhere = profile.loadEchoes(dir.str());
    EXPECT_FALSE(elsewhere.configurationRead);
    EXPECT_EQ(elsewhere.problems, (std::vector<ProfileProblem>{{Kind::ConfigurationUnreadable,
                                                                dir.file("olvane.cfg"), ENOENT}}));
}

TEST(Profile, WatchRulesComeFromTheSameReading) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "in");
    writeFile(dir.file("olvane.cfg"), "filearea R50.NODELIST /a\n");
    writeFile(dir.file("dresk.ini"), "[path]\nconfig=" + dir.file("olvane.cfg") +
                                         "\nkelto=/bin/true\n[watch.nodelist]\ndir=in\n"
                                         "echo=R50.NODELIST\n");
    const Profile profile = Profile::open(dir.str());
    writeFile(dir.file("dresk.ini"), "[path]\n");
    const EchoesLoad load = profile.loadEchoes(dir.str());
    const EchoLookup echoes(load.echoes, profile.pages());
    const WatchRulesRead rules = profile.watchRules(echoes);
    EXPECT_TRUE(rules.problems.empty());
    ASSERT_EQ(rules.rules.size(), 1u);
    EXPECT_EQ(rules.rules[0].directory, dir.file("in"));
    EXPECT_EQ(rules.rules[0].echo, "R50.NODELIST");
}

} // namespace
} // namespace dresk::test
