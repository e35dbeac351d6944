#include "hatch/HatchCommand.h"
#include "base/Platform.h"

#include "support/Privet.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

namespace dresk::test {
namespace {

const std::string kProcessor = "/opt/fido tools/kelto";
const std::string kConfig = "/etc/fido/kelto.cfg";

struct ComposeCase {
    const char* name;
    std::string ansi;
    std::string oem;
    std::string config;
    std::string file;
    std::string echo;
    std::string description;
    std::vector<std::string> argv;
    std::string line; // the classic one-line form
};

class HatchComposeTest : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(HatchComposeTest, ComposesWordsAndLine) {
    const auto& c = GetParam();
    // Without pages named, they are the system's: the locale's code set for both, or on
    // Windows, where names are UTF-8, its own "ANSI" and "OEM" pages.
    if (platform::kWindows && c.ansi.empty() && c.oem.empty())
        GTEST_SKIP() << "the system's pages differ there";
    std::vector<std::string> problems;
    const HatchComposer composer(kProcessor, c.config, CodePages::create(c.ansi, c.oem, &problems));
    ASSERT_TRUE(problems.empty());

    const HatchComposition composed = composer.compose(c.file, c.echo, c.description);
    const auto* command = std::get_if<HatchCommand>(&composed);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->argv(), c.argv);
    EXPECT_EQ(command->commandLine(), c.line);
}

// The processor path as stored, with its space, leads both forms unquoted.
const std::string kLead = kProcessor + " -q -c " + kConfig + " hatch ";

INSTANTIATE_TEST_SUITE_P(
    Cases, HatchComposeTest,
    ::testing::Values(
        ComposeCase{"WithoutDescription",
                    "UTF-8",
                    "UTF-8",
                    kConfig,
                    "/srv/files/nodelist.zip",
                    "NET5020.NODELIST",
                    "",
                    {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/files/nodelist.zip",
                     "NET5020.NODELIST"},
                    kLead + "\"/srv/files/nodelist.zip\" NET5020.NODELIST"},
        ComposeCase{"WithDescription",
                    "UTF-8",
                    "UTF-8",
                    kConfig,
                    "/srv/a.zip",
                    "ECHO",
                    "Weekly nodelist",
                    {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/a.zip", "ECHO", "desc",
                     "Weekly nodelist"},
                    kLead + "\"/srv/a.zip\" ECHO desc \"Weekly nodelist\""},
        ComposeCase{"DescriptionOfSpacesIsKept",
                    "UTF-8",
                    "UTF-8",
                    kConfig,
                    "/srv/a.zip",
                    "ECHO",
                    "   ",
                    {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/a.zip", "ECHO", "desc", "   "},
                    kLead + "\"/srv/a.zip\" ECHO desc \"   \""},
        // Leading, inner and trailing quotes alike, so that none can end the quoted word.
        ComposeCase{"InnerQuotesBecomeApostrophes",
                    "UTF-8",
                    "UTF-8",
                    kConfig,
                    "/srv/a.zip",
                    "ECHO",
                    "\"Best\" of \"the\" week\"",
                    {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/a.zip", "ECHO", "desc",
                     "'Best' of 'the' week'"},
                    kLead + "\"/srv/a.zip\" ECHO desc \"'Best' of 'the' week'\""},
        ComposeCase{"OnlyQuotesInTheDescription",
                    "UTF-8",
                    "UTF-8",
                    kConfig,
                    "/srv/a.zip",
                    "ECHO",
                    "\"\"",
                    {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/a.zip", "ECHO", "desc", "''"},
                    kLead + "\"/srv/a.zip\" ECHO desc \"''\""},
        // The file path's quotes are part of its name: they reach the processor as they are.
        ComposeCase{"QuotesInFilePathKept",
                    "UTF-8",
                    "UTF-8",
                    kConfig,
                    "/srv/my \"best\" file.zip",
                    "ECHO",
                    "",
                    {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/my \"best\" file.zip", "ECHO"},
                    kLead + "\"/srv/my \"best\" file.zip\" ECHO"},
        ComposeCase{"EmptyConfigurationPathLeavesNoWord",
                    "UTF-8",
                    "UTF-8",
                    "",
                    "/srv/a.zip",
                    "ECHO",
                    "text",
                    {kProcessor, "-q", "-c", "hatch", "/srv/a.zip", "ECHO", "desc", "text"},
                    kProcessor + " -q -c hatch \"/srv/a.zip\" ECHO desc \"text\""},
        ComposeCase{
            "ConfigurationPathWithSpacesIsOneWord",
            "UTF-8",
            "UTF-8",
            "/home/sys op/my kelto.cfg",
            "/srv/a.zip",
            "ECHO",
            "",
            {kProcessor, "-q", "-c", "/home/sys op/my kelto.cfg", "hatch", "/srv/a.zip", "ECHO"},
            kProcessor + " -q -c \"/home/sys op/my kelto.cfg\" hatch \"/srv/a.zip\" ECHO"},
        // The file path goes to OEM; the description stays in the ANSI code page.
        ComposeCase{"CyrillicFromUtf8",
                    "UTF-8",
                    "CP866",
                    kConfig,
                    "/srv/" + kPrivetUtf8 + ".zip",
                    "ECHO",
                    kPrivetUtf8,
                    {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/" + kPrivetCp866 + ".zip",
                     "ECHO", "desc", kPrivetUtf8},
                    kLead + "\"/srv/" + kPrivetCp866 + ".zip\" ECHO desc \"" + kPrivetUtf8 + "\""},
        // The classic Russian pair on a UTF-8 system: the path is converted from the file
        // system's code set, not from the descriptions' one.
        ComposeCase{"RussianPairOnAUtf8System",
                    "CP1251",
                    "CP866",
                    kConfig,
                    "/srv/" + kPrivetUtf8 + ".zip",
                    "ECHO",
                    kPrivetCp1251,
                    {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/" + kPrivetCp866 + ".zip",
                     "ECHO", "desc", kPrivetCp1251},
                    kLead + "\"/srv/" + kPrivetCp866 + ".zip\" ECHO desc \"" + kPrivetCp1251 +
                        "\""},
        // A name unpacked from an old archive, not valid in the system's code set: with no
        // conversion asked for, its bytes pass exactly.
        ComposeCase{
            "InvalidNameWithoutConversionPassesExactly",
            "",
            "",
            kConfig,
            "/srv/" + kPrivetCp866 + ".zip",
            "ECHO",
            "",
            {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/" + kPrivetCp866 + ".zip", "ECHO"},
            kLead + "\"/srv/" + kPrivetCp866 + ".zip\" ECHO"},
        // The echo name is passed in its own bytes, never converted.
        ComposeCase{"EchoNameKeepsItsBytes",
                    "UTF-8",
                    "CP866",
                    kConfig,
                    "/srv/a.zip",
                    kPrivetUtf8,
                    "",
                    {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/a.zip", kPrivetUtf8},
                    kLead + "\"/srv/a.zip\" " + kPrivetUtf8},
        // A description the OEM code page could not hold is fine, since it is not converted.
        ComposeCase{"DescriptionNotConverted",
                    "UTF-8",
                    "CP866",
                    kConfig,
                    "/srv/a.zip",
                    "ECHO",
                    "5 " + kEuroUtf8,
                    {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/a.zip", "ECHO", "desc",
                     "5 " + kEuroUtf8},
                    kLead + "\"/srv/a.zip\" ECHO desc \"5 " + kEuroUtf8 + "\""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Either side of what CP866 can hold: the file path is refused as a value naming it, and its
// neighbours within the code page are accepted.
struct OemEdgeCase {
    const char* name;
    std::string file;
    std::string oemFile; // empty: refused
};

class HatchOemEdgeTest : public ::testing::TestWithParam<OemEdgeCase> {};

TEST_P(HatchOemEdgeTest, RefusesOnlyWhatTheOemCodePageCannotHold) {
    const auto& c = GetParam();
    const HatchComposer composer(kProcessor, kConfig, CodePages::create("UTF-8", "CP866"));
    const HatchComposition composed = composer.compose(c.file, "ECHO", "text");
    if (c.oemFile.empty()) {
        const auto* refusal = std::get_if<HatchRefusal>(&composed);
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(*refusal, (HatchRefusal{HatchRefusal::Reason::PathNotInOemCodePage, c.file}));
    } else {
        const auto* command = std::get_if<HatchCommand>(&composed);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->argv().at(5), c.oemFile);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HatchOemEdgeTest,
    ::testing::Values(
        OemEdgeCase{"Cyrillic", "/srv/" + kPrivetUtf8 + ".zip", "/srv/" + kPrivetCp866 + ".zip"},
        OemEdgeCase{"SmallYo", "/srv/\xD1\x91.zip", "/srv/\xF1.zip"},
        OemEdgeCase{"BlackSquareIsTheLastCharacter", "/srv/\xE2\x96\xA0.zip", "/srv/\xFE.zip"},
        OemEdgeCase{"GheWithUpturnIsMissing", "/srv/\xD2\x90.zip", ""},
        OemEdgeCase{"Euro", "/srv/" + kEuroUtf8 + ".zip", ""},
        OemEdgeCase{"Kanji", "/srv/\xE6\x97\xA5\xE6\x9C\xAC.zip", ""},
        OemEdgeCase{"NotUtf8AtAll", "/srv/\xFF.zip", ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace dresk::test