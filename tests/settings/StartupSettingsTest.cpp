#include "settings/StartupSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace dresk::test {
namespace {

TEST(StartupSettings, ReadsEveryKeyFromTheStartDirectory) {
    TempDir dir;
    writeFile(dir.file("dresk.ini"),
              "[path]\r\nconfig=/etc/olvane/config\r\nkelto=/usr/bin/kelto\r\n"
              "last=/srv/out\r\n[options]\r\npref_fecho=R50.FILES\r\n"
              "[codepages]\r\nansi=CP1251\r\noem=CP866\r\n");
    const auto read = dresk::readStartupSettings(dir.str());
    EXPECT_EQ(read.settings.startDirectory, dir.str());
    EXPECT_EQ(read.settings.configPath, "/etc/olvane/config");
    EXPECT_EQ(read.settings.processorPath, "/usr/bin/kelto");
    EXPECT_EQ(read.settings.preferredEcho, "R50.FILES");
    EXPECT_EQ(read.settings.ansiCodePage, "CP1251");
    EXPECT_EQ(read.settings.oemCodePage, "CP866");
    EXPECT_EQ(read.rememberedDirectory, "/srv/out");
}

TEST(StartupSettings, NoFileGivesEmptyValues) {
    TempDir dir;
    const auto read = dresk::readStartupSettings(dir.str());
    EXPECT_EQ(read.settings.configPath, "");
    EXPECT_EQ(read.settings.processorPath, "");
    EXPECT_EQ(read.settings.preferredEcho, "");
    EXPECT_EQ(read.rememberedDirectory, "");
}

} // namespace
} // namespace dresk::test
