// dresk-hatch end to end as it runs on either system, started through the program's own
// layer: what the processor receives for a Cyrillic file and description (on Windows, the
// very command line it reads), the guard holding back a second send, and a file dropped into a
// watched folder hatched once.
#include "base/Platform.h"
#include "support/FakeKeltoRecord.h"
#include "support/StartedProgram.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace dresk::test {
namespace {

// "Привет мир.zip" as the file system names it, and in CP866, the processor's code page.
const std::string kFileName = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 "
                              "\xD0\xBC\xD0\xB8\xD1\x80.zip";
const std::string kFileName866 = "\x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0.zip";
// "Сводка за неделю" as typed, and in CP1251, the code page of descriptions.
const std::string kDescription = "\xD0\xA1\xD0\xB2\xD0\xBE\xD0\xB4\xD0\xBA\xD0\xB0 "
                                 "\xD0\xB7\xD0\xB0 "
                                 "\xD0\xBD\xD0\xB5\xD0\xB4\xD0\xB5\xD0\xBB\xD1\x8E";
const std::string kDescription1251 = "\xD1\xE2\xEE\xE4\xEA\xE0 \xE7\xE0 \xED\xE5\xE4\xE5\xEB\xFE";

class HatchAnywhere : public ::testing::Test {
protected:
    HatchAnywhere() {
        std::filesystem::create_directory(pathOf(profile()));
        std::filesystem::create_directory(pathOf(out()));
        std::filesystem::create_directory(pathOf(in()));
        writeFile(config(), "filearea R50.SOFT /srv/a\nfilearea R50.NODELIST /srv/b\n");
        writeIni("");
    }

    std::string profile() const { return dir.file("profile"); }
    std::string out() const { return dir.file("out"); }
    std::string in() const { return dir.file("in"); }
    std::string config() const { return dir.file("olvane.cfg"); }
    std::string record() const { return dir.file("record"); }
    std::string separator() const { return platform::kWindows ? "\\" : "/"; }

    void writeIni(const std::string& more) const {
        writeFile(profile() + separator() + "dresk.ini",
                  "[path]\nconfig=" + config() + "\nkelto=" + DRESK_FAKE_KELTO_PATH +
                      "\n[codepages]\nansi=CP1251\noem=CP866\n" + more);
    }

    // Typed text and file names in UTF-8, as on Windows, where the programs read them so
    // whatever the locale.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment() const {
        if constexpr (platform::kWindows)
            return {{"FAKE_KELTO_RECORD", record()}};
        else
            return {{"FAKE_KELTO_RECORD", record()}, {"LC_ALL", "C.UTF-8"}};
    }

    ProgramEnd hatch(std::vector<std::string> args) const {
        args.insert(args.begin(), {DRESK_HATCH_PATH, "-C", profile()});
        return StartedProgram(args, out(), environment()).wait();
    }

    std::vector<FakeKeltoRecord> runs() const { return readFakeKeltoRecords(pathOf(record())); }

    TempDir dir;
};

TEST_F(HatchAnywhere, TheProcessorGetsThePathInOemAndTheDescriptionInAnsi) {
    writeFile(out() + separator() + kFileName, "nodelist");
    const ProgramEnd end = hatch({"-e", "R50.SOFT", "-d", kDescription, kFileName});
    ASSERT_EQ(end.status, 0) << end.out << end.err;

    const std::vector<FakeKeltoRecord> seen = runs();
    ASSERT_EQ(seen.size(), 1u);
    const std::string path866 = out() + separator() + kFileName866;
    EXPECT_EQ(seen[0].argv,
              (std::vector<std::string>{DRESK_FAKE_KELTO_PATH, "-q", "-c", config(), "hatch",
                                        path866, "R50.SOFT", "desc", kDescription1251}));
    EXPECT_EQ(seen[0].workingDirectory, out());
    if constexpr (platform::kWindows) {
        // One line, words joined by single blanks, the path and the description quoted.
        EXPECT_EQ(seen[0].commandLine, std::string(DRESK_FAKE_KELTO_PATH) + " -q -c " + config() +
                                           " hatch \"" + path866 + "\" R50.SOFT desc \"" +
                                           kDescription1251 + "\"");
    }
}

TEST_F(HatchAnywhere, TheGuardHoldsBackASecondSendOfTheSameFile) {
    writeFile(out() + separator() + "a.zip", "bytes");
    ASSERT_EQ(hatch({"-e", "R50.SOFT", "a.zip"}).status, 0);
    const ProgramEnd again = hatch({"-e", "R50.SOFT", "a.zip"});
    EXPECT_EQ(again.status, 3) << again.out << again.err;
    EXPECT_EQ(runs().size(), 1u);
}

TEST_F(HatchAnywhere, AFileDroppedIntoAWatchedFolderIsHatchedOnce) {
    writeIni("[watch.nodelist]\ndir=" + in() +
             "\nmask=*.zip\necho=R50.NODELIST\ndesc=Nodelist\ndelete=1\nsettle=0\n");
    StartedProgram watcher({DRESK_HATCH_PATH, "-C", profile(), "--watch"}, dir.str(),
                           environment());
    ASSERT_TRUE(waitFor([&] {
        return watcher.errors().find("dresk-hatch: watching") != std::string::npos;
    })) << watcher.errors();

    const std::string dropped = in() + separator() + kFileName;
    drop(dropped, "nodelist of the week");
    // Sent, and deleted as the rule says, once.
    ASSERT_TRUE(waitFor([&] {
        return watcher.errors().find("sent [watch.nodelist]") != std::string::npos &&
               !std::filesystem::exists(pathOf(dropped));
    })) << watcher.errors();
    watcher.stop();
    watcher.wait();
    const std::vector<FakeKeltoRecord> seen = runs();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].argv.at(5), in() + separator() + kFileName866);
}

} // namespace
} // namespace dresk::test
