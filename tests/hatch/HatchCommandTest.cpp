#include "hatch/HatchCommand.h"

#include "support/Privet.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace dresk::test {
namespace {

const std::string kProcessor = "/opt/fido tools/kelto";
const std::string kConfig = "/etc/fido/kelto.cfg";

std::string quoted(const std::string& text) {
    return '"' + text + '"';
}

struct ComposeCase {
    const char* name;
    std::string ansi;
    std::string oem;
    std::string config;
    std::string file;
    std::string echo;
    std::string description;
    std::vector<std::string> arguments;
    std::vector<std::string> argv;
};

class HatchComposeTest : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(HatchComposeTest, ComposesArgumentsAndWords) {
    const auto& c = GetParam();
    std::vector<std::string> problems;
    const HatchComposer composer(kProcessor, c.config, CodePages::create(c.ansi, c.oem, &problems));
    ASSERT_TRUE(problems.empty());

    const HatchCommand command = composer.compose(c.file, c.echo, c.description);
    EXPECT_EQ(command.arguments, c.arguments);
    EXPECT_EQ(command.argv(), c.argv);
}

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
                    {kProcessor, "-q -c " + kConfig, "hatch", "\"/srv/files/nodelist.zip\"",
                     "NET5020.NODELIST"},
                    {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/files/nodelist.zip",
                     "NET5020.NODELIST"}},
        ComposeCase{"WithDescription",
                    "UTF-8",
                    "UTF-8",
                    kConfig,
                    "/srv/a.zip",
                    "ECHO",
                    "Weekly nodelist",
                    {kProcessor, "-q -c " + kConfig, "hatch", "\"/srv/a.zip\"", "ECHO", "desc",
                     "\"Weekly nodelist\""},
                    {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/a.zip", "ECHO", "desc",
                     "Weekly nodelist"}},
        ComposeCase{
            "DescriptionOfSpacesIsKept",
            "UTF-8",
            "UTF-8",
            kConfig,
            "/srv/a.zip",
            "ECHO",
            "   ",
            {kProcessor, "-q -c " + kConfig, "hatch", "\"/srv/a.zip\"", "ECHO", "desc", "\"   \""},
            {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/a.zip", "ECHO", "desc", "   "}},
        ComposeCase{"InnerQuotesBecomeApostrophes",
                    "UTF-8",
                    "UTF-8",
                    kConfig,
                    "/srv/a.zip",
                    "ECHO",
                    "\"Best\" of \"the\" week\"",
                    {kProcessor, "-q -c " + kConfig, "hatch", "\"/srv/a.zip\"", "ECHO", "desc",
                     "\"'Best' of 'the' week'\""},
                    {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/a.zip", "ECHO", "desc",
                     "'Best' of 'the' week'"}},
        ComposeCase{
            "QuotesInFilePathKept",
            "UTF-8",
            "UTF-8",
            kConfig,
            "/srv/my \"best\" file.zip",
            "ECHO",
            "",
            {kProcessor, "-q -c " + kConfig, "hatch", "\"/srv/my \"best\" file.zip\"", "ECHO"},
            {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/my \"best\" file.zip", "ECHO"}},
        ComposeCase{"EmptyConfigurationPathLeavesNoWord",
                    "UTF-8",
                    "UTF-8",
                    "",
                    "/srv/a.zip",
                    "ECHO",
                    "text",
                    {kProcessor, "-q -c ", "hatch", "\"/srv/a.zip\"", "ECHO", "desc", "\"text\""},
                    {kProcessor, "-q", "-c", "hatch", "/srv/a.zip", "ECHO", "desc", "text"}},
        ComposeCase{
            "ConfigurationPathWithSpacesIsOneWord",
            "UTF-8",
            "UTF-8",
            "/home/sys op/my kelto.cfg",
            "/srv/a.zip",
            "ECHO",
            "",
            {kProcessor, "-q -c /home/sys op/my kelto.cfg", "hatch", "\"/srv/a.zip\"", "ECHO"},
            {kProcessor, "-q", "-c", "/home/sys op/my kelto.cfg", "hatch", "/srv/a.zip", "ECHO"}},
        // The file path goes to OEM; the description stays in the ANSI code page.
        ComposeCase{"CyrillicFromUtf8",
                    "UTF-8",
                    "CP866",
                    kConfig,
                    "/srv/" + kPrivetUtf8 + ".zip",
                    "ECHO",
                    kPrivetUtf8,
                    {kProcessor, "-q -c " + kConfig, "hatch",
                     quoted("/srv/" + kPrivetCp866 + ".zip"), "ECHO", "desc", quoted(kPrivetUtf8)},
                    {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/" + kPrivetCp866 + ".zip",
                     "ECHO", "desc", kPrivetUtf8}},
        // The classic Russian pair on a UTF-8 system: the path is converted from the file
        // system's code set, not from the descriptions' one.
        ComposeCase{"RussianPairOnAUtf8System",
                    "CP1251",
                    "CP866",
                    kConfig,
                    "/srv/" + kPrivetUtf8 + ".zip",
                    "ECHO",
                    kPrivetCp1251,
                    {kProcessor, "-q -c " + kConfig, "hatch",
                     quoted("/srv/" + kPrivetCp866 + ".zip"), "ECHO", "desc",
                     quoted(kPrivetCp1251)},
                    {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/" + kPrivetCp866 + ".zip",
                     "ECHO", "desc", kPrivetCp1251}},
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
            {kProcessor, "-q -c " + kConfig, "hatch", quoted("/srv/" + kPrivetCp866 + ".zip"),
             "ECHO"},
            {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/" + kPrivetCp866 + ".zip", "ECHO"}},
        // A description the OEM code page could not hold is fine, since it is not converted.
        ComposeCase{"DescriptionNotConverted",
                    "UTF-8",
                    "CP866",
                    kConfig,
                    "/srv/a.zip",
                    "ECHO",
                    "5 " + kEuroUtf8,
                    {kProcessor, "-q -c " + kConfig, "hatch", "\"/srv/a.zip\"", "ECHO", "desc",
                     quoted("5 " + kEuroUtf8)},
                    {kProcessor, "-q", "-c", kConfig, "hatch", "/srv/a.zip", "ECHO", "desc",
                     "5 " + kEuroUtf8}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(HatchCompose, RefusesFilePathsTheOemCodePageCannotHold) {
    const HatchComposer composer(kProcessor, kConfig, CodePages::create("UTF-8", "CP866"));
    const std::vector<std::string> paths = {
        "/srv/" + kEuroUtf8 + ".zip",
        "/srv/\xE6\x97\xA5\xE6\x9C\xAC.zip", // kanji
        "/srv/\xFF.zip",                     // not UTF-8 at all
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        try {
            composer.compose(path, "ECHO", "text");
            ADD_FAILURE() << "no UnrepresentablePath thrown";
        } catch (const UnrepresentablePath& e) {
            EXPECT_EQ(e.filePath(), path);
        }
    }
}

} // namespace
} // namespace dresk::test