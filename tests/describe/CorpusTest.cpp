// Real description files as sysops upload them (tests/describe/corpus, see SOURCES.md there),
// each with the line a sysop would accept from it.
#include "describe/OwnDescription.h"

#include "ArchiveMaker.h"
#include "support/TempDir.h"

#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace dresk::test {
namespace {

struct CorpusCase {
    std::string file;  // in the corpus folder
    std::string entry; // for a list: the file it describes; else the file is a FILE_ID.DIZ
    std::string expected;
};

// The line a corpus file gives, uploaded as a zip with its FILE_ID.DIZ (or as the list it is,
// beside the file it describes), read in codePage (`[codepages] diz=`, as CodePages names it).
std::string lineOf(const std::string& file, const std::string& entry, const std::string& codePage,
                   std::size_t maxLength = kDefaultDescriptionLength) {
    const std::string bytes = readFile(std::string(DRESK_DESCRIBE_CORPUS) + "/" + file);
    EXPECT_FALSE(bytes.empty()) << file;
    TempDir dir;
    std::string target;
    if (entry.empty()) {
        target = dir.file("upload.zip");
        writeArchive(target, kZip, {{"FILE_ID.DIZ", bytes}, {"program.exe", "MZ"}});
    } else {
        writeFile(dir.file(file), bytes);
        target = dir.file(entry);
        writeFile(target, "x");
    }
    const DescribeResult result = findOwnDescription(
        target, codePage, ArchiveHelper{DRESK_ARCHIVE_HELPER_PATH}, nullptr, maxLength);
    return result.description ? result.description->text : std::string();
}

class CorpusTest : public ::testing::TestWithParam<CorpusCase> {};

// Each upload is read as on a system whose diz= says CP437, the code page these files were
// drawn in.
TEST_P(CorpusTest, GivesTheLineASysopWouldSend) {
    const CorpusCase& c = GetParam();
    EXPECT_EQ(lineOf(c.file, c.entry, "CP437"), c.expected);
}

// With diz= unset the code page is found for each file; for art drawn in CP437 and for plain
// ASCII that must change nothing, whatever the "OEM" code page it falls back on.
TEST_P(CorpusTest, FindingTheCodePageChangesNothingForThem) {
    const CorpusCase& c = GetParam();
    EXPECT_EQ(lineOf(c.file, c.entry, "auto:CP437"), c.expected);
    EXPECT_EQ(lineOf(c.file, c.entry, "auto:CP866"), lineOf(c.file, c.entry, "CP866"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, CorpusTest,
    ::testing::Values(
        CorpusCase{
            "FILES.BBS", "2all.zip",
            "2all v1.00 The premise behind this program is simple, everyone has their favorite "
            "archiving program and I thought it was about time that there was a..."},
        CorpusCase{"FILES.BBS", "4btmutil.zip",
                   "4DOS BTM's to save/restore 4DOS env. w/Windows & perform Once a day & once a "
                   "week events & more"},
        CorpusCase{
            "FILES.BBS", "4decomp1.zip",
            "4DECOMP.EXE v1.01 (8k) rel 19-May-99 [4DOS] This will decompress 4DOS (both v5.0 and "
            "v6.02 algorithms) BATCOMP-compressed \".BTM-files\" to their original..."},
        CorpusCase{"advent-2024-pure-art.ans", "", ""},
        CorpusCase{"advent-cp437-art.diz", "", "MiSTiGRiS aDVeNT CaLeNDaR 2025 BBS VeRSioN"},
        CorpusCase{
            "cean.diz", "",
            "1935711 Presents CEAN Type : 16B DOS Demo Date : 2022-02-13 Party : Lovebyte 2022 "
            "Platform : DOS An infinitely scrolling ocean! LFT kb psenough Jin X unlord..."},
        CorpusCase{"edandd-blocks.diz", "",
                   "Enhanced Dragons & Dungeons Version 1.02 Beta. A great D&D Kill em' type door "
                   "game, with lots of ANSIs and Options! Multi-Node Compatible. FREEWARE"},
        CorpusCase{
            "egosumpico-utf8.diz", "",
            "1935711 & e!ghtbm Presents Ego Sum Pico Type : Baremetal Demo Date : 2023-06-24 Party "
            ": DeCrunch 2023 Compo : Wild Platform : Raspberry Pi Pico Raspberry Pi..."},
        CorpusCase{
            "fatboysim.diz", "",
            "GND VPP IO fatboySIM VCC RST CLK 1935711 Presents fatboySIM Size : 6331 Bytes Date : "
            "2023-08-26 Party : Xenium 2023 Compo : Wild Platform : . sysmoISIM-SJA2..."},
        CorpusCase{"hamnewinfo-cp437-box.diz", "",
                   "\xC2\xBD http://code.google.com/p/anytools/ HamNewInfo Version 0.1.0.4 Free "
                   "Software - GNU GPL v2"},
        CorpusCase{"minicom.diz", "",
                   "Minicom, a terminal program for Linux and other unix-like systems."},
        CorpusCase{
            "ml-aslu.ans", "",
            "Automatic Security Level Upgrader Ever wanted to automatically promote users as they "
            "reach a certain level on your BBS? This MPL will do just that! If a new..."},
        CorpusCase{
            "mysticbbs-irc.ans", "",
            "filename / PN-ICHAT31.ZIP mod : iChat v3.1 bbs software : Mystic author : opicron "
            "released : 29/10/24 desc: IRC chat client with pager option, full threaded..."},
        CorpusCase{"nightfall-ascii-art.diz", "",
                   "A new fresh production called: Retro Love Code+Gfx: Lynx / Nightfall ^ Oranges "
                   "Track: Psionikal/Oranges check: www.nightfallcrew.com source code..."},
        CorpusCase{"pcbirc-lost-escapes.ans", "",
                   "PCBoard 15.4 BBS Revival Released: August 15, 2026 36 programs (28 Clark + 8 "
                   "new tools) Phase 0: 12/12 Clark utilities linked Phase 5: PCBISO file area..."},
        CorpusCase{
            "qwknet.diz", "",
            "QWK.NET A .NET library for reading and writing QWK, REP, and QWKE offline mail "
            "packets used by BBS systems. Provides byte-accurate parsing and generation of..."},
        CorpusCase{"relativity-block-frame.diz", "",
                   "ALi- RELATIVITY ReV SIZE.3.2 The Universal Engine "
                   "<http://relativity-emag.home.ml.org> Use Punkzip REV98-07.ZIP -D"},
        CorpusCase{
            "softhddi.diz", "",
            "SOFTHDDI v1.0 TSR that provides virtual hard drive lights and sounds for DOS systems "
            "that lack them. Great for systems with solid-state storage, ie. XT-IDE..."},
        CorpusCase{
            "usmplay.diz", "",
            "USM Play v1.1 (c) 1998 FreddyV/Useless DOS32, EOS and WATCOM C/C++ sound system "
            "STM/S3M/MOD/XM/IT and USM loaders STM/S3M/MOD/XM/IT to USM converter..."}),
    [](const auto& testCase) {
        std::string name = testCase.param.file + "_" + testCase.param.entry;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

// Real descriptions written in a Cyrillic code page (see SOURCES.md), each with the code page it
// was written in: with diz= unset, each gives the line it gives under its own code page, even
// where the "OEM" code page to fall back on is another one.
struct CyrillicCase {
    std::string file;
    std::string codePage;
};

class CyrillicCorpus : public ::testing::TestWithParam<CyrillicCase> {};

TEST_P(CyrillicCorpus, IsReadInItsOwnCodePage) {
    const CyrillicCase& c = GetParam();
    const std::string right = lineOf(c.file, {}, c.codePage, 0);
    EXPECT_NE(right.find("\xD0"), std::string::npos) << "no Cyrillic in: " << right;
    for (const char* fallback : {"auto:CP437", "auto:CP1251", "auto:KOI8-R", "auto:CP866"})
        EXPECT_EQ(lineOf(c.file, {}, fallback, 0), right) << fallback;
    const char* other = c.codePage == "CP1251" ? "CP866" : "CP1251";
    EXPECT_NE(lineOf(c.file, {}, other, 0), right)
        << "the code page matters for this file, read in " << other;
}

INSTANTIATE_TEST_SUITE_P(Files, CyrillicCorpus,
                         ::testing::Values(CyrillicCase{"farmanager-ftp-cp866.diz", "CP866"},
                                           CyrillicCase{"simpleindent-cp866.diz", "CP866"},
                                           CyrillicCase{"blockindent-cp1251.diz", "CP1251"},
                                           CyrillicCase{"fidoip-koi8r.txt", "KOI8-R"},
                                           CyrillicCase{"fidogate-rnews-koi8r.txt", "KOI8-R"}),
                         [](const auto& test) {
                             std::string name = test.param.file;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace
} // namespace dresk::test
