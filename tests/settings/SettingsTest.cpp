#include "settings/Settings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace dresk::test {
namespace {

TEST(Settings, EveryKeyOfTheTableReadsBackAsWritten) {
    // One value a key may hold that differs from its default, for each type.
    for (const SettingSpec& spec : settingsTable()) {
        const std::string value = spec.type == SettingType::Switch
                                      ? std::string(spec.defaultValue == kOn ? kOff : kOn)
                                  : spec.type == SettingType::Length ? std::string("120")
                                                                     : std::string("x y");
        const std::string text = "[" + std::string(spec.key.section) + "]\n" +
                                 std::string(spec.key.key) + "=" + value + "\n";
        const Settings parsed = Settings::parse(text);
        EXPECT_EQ(parsed.get(spec.key), value) << spec.key.key;
        // No other entry is touched by it.
        for (const SettingSpec& other : settingsTable()) {
            if (!(other.key == spec.key)) {
                EXPECT_EQ(parsed.get(other.key), Settings().get(other.key))
                    << spec.key.key << " changed " << other.key.key;
            }
        }
    }
}

TEST(Settings, AbsentEntriesGiveTheTablesDefaults) {
    const Settings read = Settings::parse("");
    for (const SettingSpec& spec : settingsTable()) {
        EXPECT_EQ(read.get(spec.key), Settings().get(spec.key)) << spec.key.key;
        if (spec.type != SettingType::Length) {
            EXPECT_EQ(read.get(spec.key), spec.defaultValue) << spec.key.key;
        }
    }
    EXPECT_EQ(settingSpec(SettingKey{"path", "nothing"}), nullptr);
    ASSERT_NE(settingSpec(keys::last), nullptr);
    EXPECT_EQ(settingSpec(keys::last)->writer, SettingWriter::Window);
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
