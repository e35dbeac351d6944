#include "settings/StartupSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace dresk::test {
namespace {

TEST(StartupSettings, ReadsEveryKeyFromTheStartDirectory) {
    TempDir dir;
    writeFile(dir.file("dresk.ini"),
              "[path]\r\nconfig=/etc/olvane/config\r\nkelto=/usr/bin/kelto\r\n"
              "last=/srv/out\r\n[Options]\r\npref_fecho=R50.FILES\r\ndupguard=0\r\n"
              "DescFromFile=1\r\nlanguage=en\r\n"
              "[codepages]\r\nansi=CP1251\r\noem=CP866\r\ndiz=CP437\r\n");
    const StartupSettings read = readStartupSettings(dir.str());
    EXPECT_EQ(read.startDirectory, dir.str());
    EXPECT_EQ(read.settingsPath(), dir.file("dresk.ini"));
    EXPECT_EQ(read.journalPath(), dir.file("dresk.log"));
    const Settings& s = read.values;
    EXPECT_EQ(s.configPath, "/etc/olvane/config");
    EXPECT_EQ(s.processorPath, "/usr/bin/kelto");
    EXPECT_EQ(s.lastDirectory, "/srv/out");
    EXPECT_EQ(s.preferredEcho, "R50.FILES");
    EXPECT_FALSE(s.askBeforeSendingAgain);
    EXPECT_TRUE(s.descriptionsFromFiles);
    EXPECT_EQ(s.language, "en");
    EXPECT_EQ(s.ansiCodePage, "CP1251");
    EXPECT_EQ(s.oemCodePage, "CP866");
    EXPECT_EQ(s.dizCodePage, "CP437");
}

TEST(StartupSettings, NoFileGivesEmptyValuesAndTheSwitchesDefaults) {
    TempDir dir;
    const Settings s = readStartupSettings(dir.str()).values;
    EXPECT_EQ(s.configPath, "");
    EXPECT_EQ(s.processorPath, "");
    EXPECT_EQ(s.preferredEcho, "");
    EXPECT_EQ(s.lastDirectory, "");
    EXPECT_TRUE(s.askBeforeSendingAgain);
    EXPECT_FALSE(s.descriptionsFromFiles);
}

TEST(SettingsRead, SaysWhetherTheFileIsMissingOrCouldNotBeRead) {
    TempDir dir;
    const SettingsRead missing = readSettings(dir.file("dresk.ini"));
    EXPECT_TRUE(missing.missing);
    EXPECT_FALSE(missing.failed);
    EXPECT_EQ(missing.error, ENOENT);
    // A directory opens, but does not read: a case that holds for root too.
    std::filesystem::create_directory(dir.file("dresk.ini"));
    const SettingsRead failed = readSettings(dir.file("dresk.ini"));
    EXPECT_FALSE(failed.missing);
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.error, EISDIR);
}

TEST(Settings, OnlyZeroTurnsTheQuestionOffAndOnlyOneTurnsOwnDescriptionsOn) {
    for (const char* value : {"", "1", "no", "00", "off"})
        EXPECT_TRUE(
            Settings::parse(std::string("[options]\ndupguard=") + value).askBeforeSendingAgain)
            << value;
    EXPECT_FALSE(Settings::parse("[options]\ndupguard = 0").askBeforeSendingAgain);
    for (const char* value : {"", "0", "yes", "true"})
        EXPECT_FALSE(
            Settings::parse(std::string("[options]\ndescfromfile=") + value).descriptionsFromFiles)
            << value;
}

TEST(Settings, TheDescriptionLengthIsANumberWithinItsBoundOrNothing) {
    const struct {
        const char* value;
        std::optional<std::size_t> length;
    } cases[] = {{"", std::nullopt},
                 {"0", 0},
                 {"80", 80},
                 {"1000", 1000},
                 {"1001", std::nullopt},
                 {"-5", std::nullopt},
                 {"12x", std::nullopt},
                 {"99999999999999999999", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(Settings::parse(std::string("[options]\ndesclen=") + c.value).descriptionLength,
                  c.length)
            << c.value;
    Settings s;
    s.set(keys::descLength, "120");
    EXPECT_EQ(s.get(keys::descLength), "120");
}

} // namespace
} // namespace dresk::test
