// dresk-hatch run as a script runs it: from an argument vector, in a directory of files to
// hatch, with a profile of its own and the stand-in processor.
#include "cli/JsonLine.h"
#include "cli/RunProgram.h"
#include "describe/ArchiveMaker.h"
#include "journal/SendHistory.h"
#include "send/Send.h"
#include "support/CaseName.h"
#include "support/FakeKelto.h"
#include "support/Privet.h"
#include "support/ReferenceCrc.h"
#include "support/TempDir.h"

#include "dresk_version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pty.h>
#include <regex>
#include <sys/stat.h>
#include <thread>

namespace dresk::test {
namespace {

namespace fs = std::filesystem;

// "ФАЙЛЫ" in CP1251, an echo of the configuration, and "файлы" as typed on a UTF-8 terminal.
const std::string kFilesEcho1251 = "\xD4\xC0\xC9\xCB\xDB";
const std::string kFilesTypedUtf8 = "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD1\x8B";

// R50.SOFT is the beginning of R50.SOFT.OLD, so a search for "soft" has two answers while the
// exact name has one.
const std::string kEchoes = "filearea R50.SOFT /srv/a\n"
                            "filearea SU.FILES /srv/b\n"
                            "FILEAREA fido.docs /srv/c\n"
                            "filearea UUE.PICS /srv/d\n"
                            "filearea R50.SOFT.OLD /srv/e\n"
                            "filearea " +
                            kFilesEcho1251 + " /srv/f\n";

const std::string kCyrillicPages = "[codepages]\nansi=CP1251\noem=CP866\n";

// The lines of the journal at path without their times: those that say what became of each
// file, and with withStarted the started line of each run before it too.
std::vector<JournalEntry> journalAt(const std::string& path, bool withStarted = false) {
    const SendHistory history = SendHistory::read(path);
    std::vector<JournalEntry> entries;
    for (std::size_t i = 0; i < history.size(); ++i) {
        // Dropping the started lines leaves one entry for a file that was run, so a test can count
        // entries as files.
        if (history[i].outcome == Outcome::Started && !withStarted)
            continue;
        entries.push_back(history[i].toEntry());
        // The time differs from one run to the next; without it, entries of two journals can be
        // compared as a whole.
        entries.back().when.clear();
    }
    return entries;
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Gives each test its own directory with a profile, a configuration of kEchoes and three files to
// send. googletest builds a new fixture object for each test, so the journal and the processor's
// record start out missing, and what they hold later comes from that test alone.
class Hatch : public ::testing::Test {
public:
    // Public, unlike the other paths, because a lambda of the ProfileCase table reaches it through
    // a Hatch reference from outside the class.
    std::string config() const { return dir.file("olvane.cfg"); }

protected:
    Hatch() {
        fs::create_directory(profile());
        fs::create_directory(out());
        writeFile(config(), kEchoes);
        writeIni("");
        for (const char* name : {"a.zip", "b.zip", "c.zip"})
            writeFile(outFile(name), std::string("bytes of ") + name);
    }

    std::string profile() const { return dir.file("profile"); }
    std::string out() const { return dir.file("out"); }
    std::string outFile(const std::string& name) const { return out() + "/" + name; }
    std::string record() const { return dir.file("record"); }
    std::string journalPath() const { return profile() + "/dresk.log"; }

    void writeIni(const std::string& more) const {
        writeFile(profile() + "/dresk.ini",
                  "[path]\nconfig=" + config() + "\nkelto=" + fakeKeltoPath() + "\n" + more);
    }

    static EnvChanges withDefaults(EnvChanges env, const std::string& record) {
        env.emplace("FAKE_KELTO_RECORD", record);
        env.emplace("LC_ALL", "C.UTF-8");
        return env;
    }

    // The profile stands ahead of the test's words, so a "--" among them cannot turn -C into a
    // file name.
    std::vector<std::string> argv(const std::vector<std::string>& args) const {
        std::vector<std::string> words{DRESK_HATCH_PATH, "-C", profile()};
        words.insert(words.end(), args.begin(), args.end());
        return words;
    }

    ProgramResult hatch(const std::vector<std::string>& args, const EnvChanges& env = {}) const {
        return runProgram(argv(args), out(), withDefaults(env, record()));
    }

    // The words of each recorded start of the processor, in the order of the record. A test that
    // sends twice and wants the second send alone empties the record in between.
    std::vector<std::vector<std::string>> runs() const {
        std::vector<std::vector<std::string>> words;
        for (const FakeKeltoRecord& run : readFakeKeltoRecords(record()))
            words.push_back(run.argv);
        return words;
    }

    // The expected words of one run. The file stands at index 5, after the program, -q, -c, the
    // configuration and hatch; the Guard test picks it out by that index.
    std::vector<std::string> command(const std::string& file, const std::string& echo,
                                     const std::optional<std::string>& description = {}) const {
        std::vector<std::string> words{fakeKeltoPath(), "-q", "-c", config(), "hatch", file, echo};
        if (description) {
            words.emplace_back("desc");
            words.push_back(*description);
        }
        return words;
    }

    TempDir dir;
};

// --- What the processor receives ---------------------------------------------------------

struct ArgvCase {
    const char* name;
    std::string iniMore;
    std::string fileName; // made in the directory the command runs in
    bool givenInFull;     // on the command line with its full path, else by name alone
    std::vector<std::string> options;
    std::string fileWord; // after the directory's path and a slash
    std::string echoWord;
    std::optional<std::string> description;
};

class Argv : public Hatch, public ::testing::WithParamInterface<ArgvCase> {};

TEST_P(Argv, AreTheBytesTheWindowWouldGive) {
    const ArgvCase& c = GetParam();
    writeIni(c.iniMore);
    writeFile(outFile(c.fileName), "x");
    std::vector<std::string> args = c.options;
    // Both ways of naming the file must end in the same full path: a bare name typed in out() is
    // expected as out(), a slash and fileWord.
    args.push_back(c.givenInFull ? outFile(c.fileName) : c.fileName);
    const ProgramResult result = hatch(args);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<FakeKeltoRecord> records = readFakeKeltoRecords(record());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].argv, command(out() + "/" + c.fileWord, c.echoWord, c.description));
    EXPECT_EQ(records[0].workingDirectory, out());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Argv,
    ::testing::Values(
        // The path in CP866, the description in CP1251, the echo found in any case and sent
        // in the configuration's CP1251 bytes.
        ArgvCase{"cyrillic under cp1251 and cp866", kCyrillicPages, kPrivetUtf8 + ".zip", false,
                 std::vector<std::string>{"-e", kFilesTypedUtf8, "-d", kPrivetUtf8},
                 kPrivetCp866 + ".zip", kFilesEcho1251, kPrivetCp1251},
        // Where the locale's code set is the processor's, a name passes byte for byte, even
        // one that is not valid in it.
        ArgvCase{"name not valid utf8",
                 "",
                 "\xFF\xFE \x80.zip",
                 true,
                 {"-e", "r50.soft"},
                 "\xFF\xFE \x80.zip",
                 "R50.SOFT",
                 std::nullopt}),
    caseName<ArgvCase>);

// --- Exit statuses -----------------------------------------------------------------------

struct StatusCase {
    const char* name;
    std::string iniMore;
    std::vector<std::string> args;
    EnvChanges env;
    int status;
    std::string says; // in standard output or error
    // Starts of the processor; 0 in a row with status 2 means that the refusal came before the
    // first file was run, not after it.
    std::size_t runs;
};

class ExitStatus : public Hatch, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ExitStatus, SaysWhatHappened) {
    const StatusCase& c = GetParam();
    writeIni(c.iniMore);
    // Made for all rows though just two use them: a directory for the "directory" row, and a name
    // with the euro sign, which CP866 lacks, for the "path the oem page lacks" row.
    fs::create_directory(outFile("sub"));
    writeFile(outFile("\xE2\x82\xAC.zip"), "euro");
    const ProgramResult result = hatch(c.args, c.env);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_TRUE(holds(result.out + result.err, c.says)) << result.out << result.err;
    EXPECT_EQ(runs().size(), c.runs);
}

// Status 1 stands for a processor run that failed, 2 for a request refused as a whole. The rows
// for a missing file, a directory and an unwritable path put the good a.zip first and still expect
// 0 runs: the files are checked before the first is sent. In the description row the euro sign
// passes, since CP1251 has it, and the message names the one-half sign instead. "caf\xE9" ends in
// a byte that begins a longer UTF-8 sequence, so it is not valid text.
INSTANTIATE_TEST_SUITE_P(
    Table, ExitStatus,
    ::testing::Values(
        StatusCase{"all sent", "", {"-e", "R50.SOFT", "a.zip", "b.zip"}, {}, 0, "sent R50.SOFT", 2},
        StatusCase{"one run failed",
                   "",
                   {"-e", "R50.SOFT", "a.zip", "b.zip"},
                   {{"FAKE_KELTO_FAIL_MATCHING", "b.zip"}},
                   1,
                   "b.zip: exit status 1",
                   2},
        StatusCase{"help", "", {"--help"}, {}, 0, "Usage: dresk-hatch", 0},
        StatusCase{"version", "", {"--version"}, {}, 0, "dresk-hatch " DRESK_VERSION "\n", 0},
        StatusCase{"no echo", "", {"a.zip"}, {}, 2, "no echo", 0},
        StatusCase{"no file", "", {"-e", "R50.SOFT"}, {}, 2, "no file", 0},
        StatusCase{"unknown option", "", {"--bogus", "a.zip"}, {}, 2, "unknown option --bogus", 0},
        StatusCase{"option without its value", "", {"a.zip", "-e"}, {}, 2, "-e needs a value", 0},
        StatusCase{"again and skip sent",
                   "",
                   {"-e", "R50.SOFT", "--again", "--skip-sent", "a.zip"},
                   {},
                   2,
                   "exclude each other",
                   0},
        StatusCase{"list with a send option",
                   "",
                   {"--list-echoes", "-e", "x"},
                   {},
                   2,
                   "does not go with -e",
                   0},
        StatusCase{"missing file",
                   "",
                   {"-e", "R50.SOFT", "a.zip", "none.zip"},
                   {},
                   2,
                   "none.zip: No such file or directory; nothing was sent",
                   0},
        StatusCase{"directory",
                   "",
                   {"-e", "R50.SOFT", "a.zip", "sub"},
                   {},
                   2,
                   "sub is not a regular file",
                   0},
        StatusCase{"description the ansi page lacks",
                   kCyrillicPages,
                   {"-e", "R50.SOFT", "-d", "\xE2\x82\xAC 5 or \xC2\xBD", "a.zip"},
                   {},
                   2,
                   "code page CP1251: it has no \"\xC2\xBD\" (U+00BD)",
                   0},
        StatusCase{"description not text",
                   "",
                   {"-e", "R50.SOFT", "-d", "caf\xE9", "a.zip"},
                   {},
                   2,
                   "the description is not text in the terminal's code set UTF-8",
                   0},
        StatusCase{"path the oem page lacks",
                   kCyrillicPages,
                   {"-e", "R50.SOFT", "a.zip", "\xE2\x82\xAC.zip"},
                   {},
                   2,
                   "cannot be written in the code page CP866",
                   0},
        // Files as given on the command line: an option-like name after "--".
        StatusCase{"double dash ends the options",
                   "",
                   {"-e", "R50.SOFT", "--", "--delete"},
                   {},
                   2,
                   "--delete: No such file or directory",
                   0}),
    caseName<StatusCase>);

// One file that cannot be sent stops the whole request: a.zip is reported as not-sent, though
// nothing is wrong with it, and gets no journal line.
TEST_F(Hatch, RefusedFilesGetTheirJournalLineAndNoRun) {
    writeIni(kCyrillicPages);
    writeFile(outFile("\xE2\x82\xAC.zip"), "euro");
    const ProgramResult result = hatch({"-e", "R50.SOFT", "a.zip", "\xE2\x82\xAC.zip"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "not-sent R50.SOFT " + outFile("a.zip") + "\nrefused R50.SOFT " +
                              outFile("\xE2\x82\xAC.zip") + "\n");
    const std::vector<JournalEntry> lines = journalAt(journalPath());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].outcome, Outcome::Refused);
    EXPECT_EQ(lines[0].reason, "path not representable in the code page CP866");
}

// --- Echoes ------------------------------------------------------------------------------

struct EchoCase {
    const char* name;
    std::string typed;
    std::vector<std::string> says;
};

class UnknownEcho : public Hatch, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(UnknownEcho, IsRefusedBeforeAnyRunWithTheClosestNames) {
    const EchoCase& c = GetParam();
    // FIDO.DOCS joins fido.docs, which makes a pair that differs in case alone. Typed as
    // Fido.Docs, the echo equals neither spelling and fits both without regard to case, so the
    // program must refuse rather than choose.
    writeFile(config(), kEchoes + "filearea FIDO.DOCS /srv/g\n");
    const ProgramResult result = hatch({"-e", c.typed, "a.zip"});
    EXPECT_EQ(result.status, 2);
    for (const std::string& part : c.says)
        EXPECT_TRUE(holds(result.err, part)) << result.err;
    // Unlike a refused file, an unknown echo leaves no trace: standard output is empty and the
    // journal is not even created.
    EXPECT_TRUE(runs().empty());
    EXPECT_TRUE(result.out.empty());
    EXPECT_FALSE(fs::exists(journalPath()));
}

// The newline that ends an expected part closes the list of suggestions: for r50.sfot, two letters
// swapped, R50.SOFT must stand alone, without R50.SOFT.OLD. A part of a name brings up both.
INSTANTIATE_TEST_SUITE_P(
    Table, UnknownEcho,
    ::testing::Values(
        EchoCase{"misspelt",
                 "r50.sfot",
                 {"the echo r50.sfot is not declared in ", "echoes by a similar name: R50.SOFT\n"}},
        EchoCase{"part of names", "soft", {"echoes by a similar name: R50.SOFT, R50.SOFT.OLD\n"}},
        EchoCase{"nothing near", "xyzzy", {"--list-echoes shows"}},
        EchoCase{"alike in two spellings", "Fido.Docs", {"ambiguous", "FIDO.DOCS, fido.docs"}}),
    caseName<EchoCase>);

// UUE.PICS is declared in kEchoes but expected neither in the full list nor for "pics". The
// expected order is that of the bytes: fido.docs follows the names in capitals, and the Cyrillic
// name comes last.
TEST_F(Hatch, ListsTheEchoesHoldingATextInTheWindowsOrder) {
    writeIni(kCyrillicPages);
    struct Case {
        std::vector<std::string> args;
        std::string listed;
    };
    // Printed in the terminal's UTF-8 although the configuration holds CP1251 bytes. The last case
    // types its text in small letters, so it matches only if Cyrillic case is folded too.
    const std::string files = "\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B\xD0\xAB"; // ФАЙЛЫ, shown
    const Case cases[] = {
        {{"--list-echoes"}, "R50.SOFT\nR50.SOFT.OLD\nSU.FILES\nfido.docs\n" + files + "\n"},
        {{"--list-echoes", "SOFT"}, "R50.SOFT\nR50.SOFT.OLD\n"},
        {{"--list-echoes", "pics"}, ""},
        {{"--list-echoes", "\xD0\xB9\xD0\xBB"}, files + "\n"}, // "йл"
    };
    for (const Case& c : cases) {
        const ProgramResult result = hatch(c.args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.listed) << c.args.back();
    }
    // A configuration without a processor still lists.
    writeFile(profile() + "/dresk.ini", "[path]\nconfig=" + config() + "\n");
    EXPECT_EQ(hatch({"--list-echoes", "docs"}).out, "fido.docs\n");
}

TEST_F(Hatch, CompletesTheEchoFromTheProfileOnTheLine) {
    // Plays the part of bash: the words are dresk-hatch, -C, the profile, -e and the typed text,
    // so COMP_CWORD=4 points at the text after -e, counted from 0. The function leaves its
    // proposals in COMPREPLY, printed one to a line.
    const std::string script = "source \"$1\"; COMP_WORDS=(dresk-hatch -C \"$2\" -e \"$3\"); "
                               "COMP_CWORD=4; _dresk_hatch; printf '%s\\n' \"${COMPREPLY[@]}\"";
    // The tested program's directory comes first, so a dresk-hatch looked up by name is this build
    // and not an installed one. getenv returns null when PATH is unset, hence the fallback.
    const std::string path = fs::path(DRESK_HATCH_PATH).parent_path().string() + ":" +
                             (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    // After -c and the script, bash takes the next word as $0; the extra "bash" fills that place,
    // so that the completion file is $1, the profile $2 and "soft" $3.
    const ProgramResult result =
        runProgram({"/bin/bash", "-c", script, "bash", DRESK_COMPLETION_PATH, profile(), "soft"},
                   out(), {{"PATH", path}, {"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "R50.SOFT\nR50.SOFT.OLD\n");
}

// --- The guard ---------------------------------------------------------------------------

struct GuardCase {
    const char* name;
    std::vector<std::string> option;
    int status;
    std::string output; // with <a> and <b> for the files' paths
    std::vector<std::string> hatched;
};

class Guard : public Hatch, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(Guard, HoldsBackByDefaultAndFollowsItsOptions) {
    const GuardCase& c = GetParam();
    // This first send puts a.zip into the journal, which is what the guard answers to below.
    ASSERT_EQ(hatch({"-e", "R50.SOFT", "a.zip"}).status, 0);
    // Emptied so that runs() sees the second send alone.
    writeFile(record(), "");
    // Typed in small letters this time: the guard has to recognise the echo by its declared name,
    // not by what was typed.
    std::vector<std::string> args{"-e", "r50.soft"};
    args.insert(args.end(), c.option.begin(), c.option.end());
    args.insert(args.end(), {"a.zip", "b.zip"});
    const ProgramResult result = hatch(args);
    EXPECT_EQ(result.status, c.status) << result.err;
    const std::string expected =
        std::regex_replace(std::regex_replace(c.output, std::regex("<a>"), outFile("a.zip")),
                           std::regex("<b>"), outFile("b.zip"));
    EXPECT_EQ(result.out, expected);
    std::vector<std::string> hatched;
    for (const auto& run : runs())
        hatched.push_back(run.at(5));
    std::vector<std::string> expectedRuns;
    for (const std::string& name : c.hatched)
        expectedRuns.push_back(outFile(name));
    EXPECT_EQ(hatched, expectedRuns);
    // Of the three rows just "hold back" ends with 3. The journal must still have its single line
    // from the first send: holding back writes none.
    if (c.status == 3) {
        // Named with the date of the earlier send.
        EXPECT_TRUE(std::regex_search(
            result.err,
            std::regex(outFile("a.zip") +
                       " went into R50.SOFT on \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")))
            << result.err;
        EXPECT_EQ(journalAt(journalPath()).size(), 1u);
    }
}

// b.zip was never sent, yet "hold back" reports it not-sent: one held file stops the whole
// request. --skip-sent drops a.zip and goes on with b.zip, and --again sends both.
INSTANTIATE_TEST_SUITE_P(
    Modes, Guard,
    ::testing::Values(
        GuardCase{"hold back", {}, 3, "held-back R50.SOFT <a>\nnot-sent R50.SOFT <b>\n", {}},
        GuardCase{
            "again", {"--again"}, 0, "sent R50.SOFT <a>\nsent R50.SOFT <b>\n", {"a.zip", "b.zip"}},
        GuardCase{"skip sent",
                  {"--skip-sent"},
                  0,
                  "skipped R50.SOFT <a>\nsent R50.SOFT <b>\n",
                  {"b.zip"}}),
    caseName<GuardCase>);

TEST_F(Hatch, ADryRunAnswersTheGuardAsTheSendWould) {
    ASSERT_EQ(hatch({"-e", "R50.SOFT", "a.zip"}).status, 0);
    writeFile(record(), "");
    struct Case {
        std::vector<std::string> option;
        int status;
        std::vector<std::string> outcomes;
        std::string says;
    };
    // The statuses are those the Guard table expects of real sends with the same options: 3, 0 and
    // 0. What would be sent shows as dry-run, while held-back, not-sent and skipped keep their
    // names.
    const Case cases[] = {
        {{}, 3, {"held-back", "not-sent"}, "nothing would be sent: 1 of the files went into"},
        {{"--again"}, 0, {"dry-run", "dry-run"}, "; it would go again"},
        {{"--skip-sent"}, 0, {"skipped", "dry-run"}, "; left out"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--json", "--dry-run", "-e", "R50.SOFT"};
        args.insert(args.end(), c.option.begin(), c.option.end());
        args.insert(args.end(), {"a.zip", "b.zip"});
        const ProgramResult result = hatch(args);
        EXPECT_EQ(result.status, c.status) << result.err;
        std::vector<std::string> outcomes;
        for (const JsonObject& line : parseJsonLines(result.out))
            outcomes.push_back(line.at("outcome").text);
        EXPECT_EQ(outcomes, c.outcomes);
        EXPECT_TRUE(holds(result.err, c.says)) << result.err;
    }
    EXPECT_TRUE(runs().empty());
    EXPECT_EQ(journalAt(journalPath()).size(), 1u);
}

// --- Descriptions and deletion -----------------------------------------------------------

TEST_F(Hatch, OwnDescriptionsComeFromTheFilesAndTheTypedOneServesTheRest) {
    // Each file takes another way to its description: nodelist.zip carries a FILE_ID.DIZ, c.zip is
    // listed in FILES.BBS, and b.zip has neither and gets the typed text.
    writeArchive(outFile("nodelist.zip"), kZip,
                 {{"FILE_ID.DIZ", "Nodelist of region 50\r\n"}, {"NODELIST.A50", "; nodes"}});
    writeFile(outFile("FILES.BBS"), "c.zip  Weekly \"diff\"\n");
    const ProgramResult result = hatch(
        {"-e", "R50.SOFT", "--own-description", "-d", "typed", "nodelist.zip", "b.zip", "c.zip"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The line end of the DIZ text is dropped, and the double quotes of Weekly "diff" arrive as
    // single ones.
    EXPECT_EQ(runs(), (std::vector<std::vector<std::string>>{
                          command(outFile("nodelist.zip"), "R50.SOFT", "Nodelist of region 50"),
                          command(outFile("b.zip"), "R50.SOFT", "typed"),
                          command(outFile("c.zip"), "R50.SOFT", "Weekly 'diff'")}));
}

TEST_F(Hatch, DeletesOnlyTheFilesThatWereSent) {
    // A failed run does not end the request: b.zip fails in the middle, c.zip is still sent, and
    // the status is 1. The failed file has to stay on disk in spite of --delete.
    const ProgramResult result = hatch({"-e", "R50.SOFT", "--delete", "a.zip", "b.zip", "c.zip"},
                                       {{"FAKE_KELTO_FAIL_MATCHING", "b.zip"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "sent R50.SOFT " + outFile("a.zip") + "\nfailed R50.SOFT " +
                              outFile("b.zip") + "\nsent R50.SOFT " + outFile("c.zip") + "\n");
    EXPECT_TRUE(holds(result.err, outFile("b.zip") + ": exit status 1\n    cannot hatch " +
                                      outFile("b.zip") + "\n"))
        << result.err;
    EXPECT_FALSE(fs::exists(outFile("a.zip")));
    EXPECT_TRUE(fs::exists(outFile("b.zip")));
    EXPECT_FALSE(fs::exists(outFile("c.zip")));
    const std::vector<JournalEntry> lines = journalAt(journalPath());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].deleted);
    EXPECT_FALSE(lines[1].deleted);
    EXPECT_EQ(lines[1].outcome, Outcome::Failed);
}

// The window's send and this one, of the same files with the same choices, write the same
// lines, but for the time.
TEST_F(Hatch, WritesTheJournalLinesOfTheCoreSend) {
    writeFile(outFile("FILES.BBS"), "a.zip  Its own \"words\"\n");
    SendPlan plan;
    plan.files = {outFile("a.zip"), outFile("b.zip"), outFile("c.zip")};
    plan.echo = "R50.SOFT";
    plan.typedDescription = "typed\ttext";
    plan.ownDescriptions = true;
    plan.processorPath = fakeKeltoPath();
    plan.configPath = config();
    plan.pages = CodePages::create({}, {}, {}, nullptr);
    // The directory hatch() starts the program in; the records compared at the end include it.
    plan.workingDirectory = out();
    // A journal apart from the profile's, so the two sends do not see each other's lines: the
    // guard would otherwise hold back the second.
    plan.journalPath = dir.file("window.log");
    {
        ScopedEnv failing("FAKE_KELTO_FAIL_MATCHING", "b.zip");
        ScopedEnv recording("FAKE_KELTO_RECORD", dir.file("window-record"));
        // The guard should have no question, as the journal is new; were one asked, Cancel would
        // keep the files from being sent and the comparison would fail.
        FixedAnswer answer(GuardAnswer::Cancel);
        SendObserver observer;
        SendControl control;
        performSend(plan, answer, observer, control);
    }
    const ProgramResult result = hatch(
        {"-e", "r50.soft", "-d", "typed\ttext", "--own-description", "a.zip", "b.zip", "c.zip"},
        {{"FAKE_KELTO_FAIL_MATCHING", "b.zip"}});
    EXPECT_EQ(result.status, 1);
    // Three runs: each one's started line, then the three outcomes.
    const std::vector<JournalEntry> window = journalAt(plan.journalPath, true);
    EXPECT_EQ(window.size(), 6u);
    EXPECT_EQ(journalAt(journalPath(), true), window);
    EXPECT_EQ(readFakeKeltoRecords(record()), readFakeKeltoRecords(dir.file("window-record")));
}

// --- Output for programs -----------------------------------------------------------------

TEST_F(Hatch, JsonLinesReadBackAsWhatHappened) {
    const std::string odd = "\xFF odd.zip"; // no UTF-8
    writeFile(outFile(odd), "odd bytes");
    const std::string description = "say \"hi\"\tand \\ go \x01";
    const ProgramResult result =
        hatch({"--json", "-e", "R50.SOFT", "-d", description, "a.zip", "b.zip", odd},
              {{"FAKE_KELTO_FAIL_MATCHING", "b.zip"}});
    EXPECT_EQ(result.status, 1);
    const std::vector<JsonObject> lines = parseJsonLines(result.out);
    ASSERT_EQ(lines.size(), 3u);
    // Returns a mark for a missing key, so that an empty value and an absent one stay apart: the
    // sent file has an empty reason but no output key at all.
    const auto text = [](const JsonObject& o, const std::string& key) {
        const auto found = o.find(key);
        return found == o.end() ? std::string("<absent>") : found->second.text;
    };
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string name = i == 0 ? "a.zip" : "b.zip";
        const JsonObject& o = lines[i];
        EXPECT_EQ(text(o, "outcome"), i == 0 ? "sent" : "failed");
        EXPECT_EQ(text(o, "echo"), "R50.SOFT");
        EXPECT_EQ(text(o, "path"), outFile(name));
        EXPECT_EQ(text(o, "path_base64"), "<absent>");
        const std::string bytes = readFile(outFile(name));
        EXPECT_EQ(text(o, "size"), std::to_string(bytes.size()));
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(referenceCrc32(bytes)));
        EXPECT_EQ(text(o, "crc32"), crc);
        EXPECT_EQ(text(o, "description"), description);
        EXPECT_EQ(o.at("deleted").kind, JsonValue::Kind::Bool);
    }
    EXPECT_EQ(text(lines[0], "reason"), "");
    EXPECT_EQ(text(lines[0], "output"), "<absent>");
    EXPECT_EQ(text(lines[1], "reason"), "exit status 1");
    EXPECT_EQ(text(lines[1], "output"), "cannot hatch " + outFile("b.zip") + "\n");
    // A path that is no UTF-8: as text with a replacement character, and its bytes exactly.
    EXPECT_EQ(text(lines[2], "outcome"), "sent");
    EXPECT_EQ(text(lines[2], "path"), out() + "/\xEF\xBF\xBD odd.zip");
    // Decoded with the system's base64, so the check does not lean on the project's own code. The
    // word after the script is $0, which puts the encoded text in $1.
    const std::string encoded = text(lines[2], "path_base64");
    const ProgramResult decoded =
        runProgram({"/bin/sh", "-c", "printf %s \"$1\" | base64 -d", "sh", encoded}, out());
    EXPECT_EQ(decoded.out, outFile(odd));
}

TEST_F(Hatch, ADryRunPrintsCommandsThatAShellRunsAsTheSendWould) {
    writeIni(kCyrillicPages);
    // The first name holds characters a shell would act on: both quotes, a variable, backquotes, a
    // backslash and a semicolon. The second has to come out in CP866 bytes, which must pass
    // through the printed command unchanged.
    const std::vector<std::string> names = {"it's a \"test\" $HOME `x` \\ ;.zip",
                                            kPrivetUtf8 + ".zip"};
    for (const std::string& name : names)
        writeFile(outFile(name), name);
    std::vector<std::string> args{"-e",       "R50.SOFT", "-d", "a 'quoted' \"text\"",
                                  "--delete", "--dry-run"};
    args.insert(args.end(), names.begin(), names.end());
    const ProgramResult dry = hatch(args);
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_TRUE(runs().empty());
    EXPECT_FALSE(fs::exists(journalPath())) << "a dry run writes no journal";
    for (const std::string& name : names)
        EXPECT_TRUE(fs::exists(outFile(name)));

    // Each line, pasted into a shell, runs the processor with the words the send gives it.
    std::size_t lines = 0;
    // Walks the output line by line. The start moves past each newline, so a line reaches the
    // shell without it; a last line lacking its newline would be missed and show in the count
    // below.
    for (std::size_t at = 0, end; (end = dry.out.find('\n', at)) != std::string::npos;
         at = end + 1) {
        const ProgramResult shell = runProgram({"/bin/sh", "-c", dry.out.substr(at, end - at)},
                                               out(), {{"FAKE_KELTO_RECORD", dir.file("shell")}});
        EXPECT_EQ(shell.status, 0) << shell.err;
        ++lines;
    }
    EXPECT_EQ(lines, 2u);
    // The same words without --dry-run. This send comes last because --delete now takes effect and
    // removes the files.
    args.erase(std::find(args.begin(), args.end(), "--dry-run"));
    EXPECT_EQ(hatch(args).status, 0);
    EXPECT_EQ(readFakeKeltoRecords(dir.file("shell")), readFakeKeltoRecords(record()));
    EXPECT_EQ(readFakeKeltoRecords(record()).size(), 2u);
}

// --- Signals -----------------------------------------------------------------------------

class Interrupted : public Hatch, public ::testing::WithParamInterface<int> {};

TEST_P(Interrupted, StopsTheProcessorKeepsTheFilesAndSaysSo) {
    const int signal = GetParam();
    const std::string ready = dir.file("ready");
    RunningProgram program(
        argv({"-e", "R50.SOFT", "--delete", "a.zip", "b.zip"}), out(),
        withDefaults({{"FAKE_KELTO_SLEEP_MS", "60000"}, {"FAKE_KELTO_READY", ready}}, record()));
    // Signalling before the processor is up could end the program with a.zip not yet begun; it
    // would then not be reported as stopped.
    ASSERT_TRUE(waitFor([&] { return fs::exists(ready); }));
    const pid_t processor = std::stoi(readFile(ready));
    ASSERT_EQ(::kill(program.pid(), signal), 0);
    const ProgramResult result = program.wait();
    // The shell's convention for death by a signal: 143 for SIGTERM (128 + 15), 130 for SIGINT
    // (128 + 2).
    EXPECT_EQ(result.status, 128 + signal) << result.err;
    // Signal 0 sends nothing and just asks whether the process exists; -1 shows that the program
    // did not leave its child running.
    EXPECT_EQ(::kill(processor, 0), -1) << "the processor still runs";
    EXPECT_TRUE(fs::exists(outFile("a.zip")));
    EXPECT_TRUE(fs::exists(outFile("b.zip")));
    // a.zip was under way and is stopped; b.zip had not begun and is cancelled. Both stay on disk
    // despite --delete, and both get a journal line.
    EXPECT_EQ(result.out, "stopped R50.SOFT " + outFile("a.zip") + "\ncancelled R50.SOFT " +
                              outFile("b.zip") + "\n");
    const std::vector<JournalEntry> lines = journalAt(journalPath());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].outcome, Outcome::Stopped);
    EXPECT_EQ(lines[0].reason, "processor stopped: the program was quitting");
    EXPECT_FALSE(lines[0].deleted);
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& signal) {
                             // Names the cases TERM and INT; the abbreviation has no SIG prefix.
                             return std::string(sigabbrev_np(signal.param));
                         });

// --- The profile -------------------------------------------------------------------------

struct ProfileCase {
    const char* name;
    // Damages the valid profile the fixture has written. The path is handed in separately because
    // profile() is protected and a lambda outside the class cannot call it.
    std::function<void(const Hatch&, const std::string& profile)> spoil;
    std::string says;
};

class BrokenProfile : public Hatch, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(BrokenProfile, IsNamedAndNothingRuns) {
    const ProfileCase& c = GetParam();
    c.spoil(*this, profile());
    const ProgramResult result = hatch({"-e", "R50.SOFT", "a.zip"});
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(holds(result.err, std::regex_replace(c.says, std::regex("<profile>"), profile())))
        << result.err;
    EXPECT_TRUE(runs().empty());
}

// The two rows that write a new ini give one of the two required keys each, so the message has to
// name the other. The last row spoils a file outside the profile, which it reaches through
// config().
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenProfile,
    ::testing::Values(
        ProfileCase{"no dresk ini",
                    [](const Hatch&, const std::string& p) { fs::remove(p + "/dresk.ini"); },
                    "there is no dresk.ini in <profile> "},
        // A directory in its place: unreadable for root as well.
        ProfileCase{"unreadable dresk ini",
                    [](const Hatch&, const std::string& p) {
                        fs::remove(p + "/dresk.ini");
                        fs::create_directory(p + "/dresk.ini");
                    },
                    "cannot read <profile>/dresk.ini: Is a directory"},
        ProfileCase{"no configuration path",
                    [](const Hatch&, const std::string& p) {
                        writeFile(p + "/dresk.ini", "[path]\nkelto=/usr/bin/kelto\n");
                    },
                    "<profile>/dresk.ini names no Olvane configuration: [path] config= is missing"},
        ProfileCase{"no processor path",
                    [](const Hatch&, const std::string& p) {
                        writeFile(p + "/dresk.ini", "[path]\nconfig=/etc/olvane/config\n");
                    },
                    "names no processor: [path] kelto= is missing"},
        ProfileCase{"configuration missing",
                    [](const Hatch& h, const std::string&) { fs::remove(h.config()); },
                    "cannot read the Olvane configuration "}),
    caseName<ProfileCase>);

// --- Progress ----------------------------------------------------------------------------

TEST_F(Hatch, ShowsProgressOnlyOnATerminal) {
    int master = -1;
    int slave = -1;
    char name[256];
    // openpty fills in the name of the terminal's slave side, by which the program is given it.
    // This process closes its own slave descriptor: while that stayed open, the read on the master
    // would wait for more and the reader would never end.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    RunningProgram program(argv({"-e", "R50.SOFT", "a.zip", "b.zip"}), out(),
                           withDefaults({}, record()), name);
    // Read while it runs: what a closed terminal still holds may be dropped.
    std::string terminal;
    std::thread reader([&] {
        char buffer[4096];
        // Ends on 0 or on an error: on Linux, reading the master fails once the last slave
        // descriptor is closed, which is the normal end here.
        for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
            terminal.append(buffer, static_cast<std::size_t>(got));
    });
    const ProgramResult result = program.wait();
    // Joined before the collected text is looked at, since the thread writes to it; the master is
    // closed after that, as the thread still reads it.
    reader.join();
    ::close(master);
    EXPECT_EQ(result.status, 0);
    // A carriage return and the sequence that clears to the end of the line, so each progress text
    // replaces the one before it.
    EXPECT_TRUE(holds(terminal, "\r\x1B[Kfile 1 of 2: a.zip")) << terminal;
    EXPECT_TRUE(holds(terminal, "\r\x1B[Kfile 2 of 2: b.zip")) << terminal;

    // Where standard error is a file, there is nothing to redraw.
    const ProgramResult quiet = hatch({"-e", "R50.SOFT", "c.zip"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
}

} // namespace
} // namespace dresk::test
