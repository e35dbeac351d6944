/*
 * Checks findOwnDescription from the outside: every test fills a temporary directory with a file
 * and, in many cases, the lists beside it, runs the look-up and compares the DescribeResult. The
 * order under test is archive entries first, FILE_ID.DIZ before DESC.SDI, then FILES.BBS, then
 * DESCRIPT.ION, with a source that yields no text giving way to the next. The tests also keep
 * apart the parts of the result: description is the line that won, shown can hold art that gave no
 * line, and damagedArchive and cancelled are reported independently of both. Nothing but the
 * constant helper is shared between tests.
 */
#include "describe/OwnDescription.h"

#include "ArchiveMaker.h"
#include "support/CaseName.h"
#include "support/Privet.h"
#include "support/TempDir.h"

#include "text/CodePages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dresk::test {
namespace {

// Archives are read by the helper the build made.
const ArchiveHelper kHelper{DRESK_ARCHIVE_HELPER_PATH};

// Which sources a directory offers for a.zip, and which one must win.
struct PriorityCase {
    std::string name;
    bool diz;
    bool sdi;
    bool filesBbs;
    bool descriptIon;
    // With std::nullopt no source may answer, and the test stops before it looks at source and
    // text.
    std::optional<DescriptionSource> expected;
};

class PriorityTest : public ::testing::TestWithParam<PriorityCase> {};

TEST_P(PriorityTest, TakesTheFirstSourceThatHasText) {
    const PriorityCase& c = GetParam();
    TempDir dir;
    std::vector<ArchiveEntry> entries{{"tool.exe", "MZ"}};
    // DESC.SDI goes into the archive ahead of FILE_ID.DIZ, so when both are there FILE_ID.DIZ has
    // to win by its name and not by coming first.
    if (c.sdi) {
        entries.push_back({"DESC.SDI", "from sdi"});
    }
    if (c.diz) {
        entries.push_back({"FILE_ID.DIZ", "from diz"});
    }
    writeArchive(dir.file("a.zip"), kZip, entries);
    // Both lists exist in every case and name another file, so a false flag means a list without
    // an entry for a.zip, not a missing list. A look-up that took a list's first line regardless
    // of name would fail here.
    writeFile(dir.file("FILES.BBS"), std::string("OTHER.ZIP  other\r\n") +
                                         (c.filesBbs ? "A.ZIP  from files.bbs\r\n" : ""));
    writeFile(dir.file("DESCRIPT.ION"), std::string("other.zip other\r\n") +
                                            (c.descriptIon ? "a.zip from descript.ion\r\n" : ""));

    const DescribeResult result = findOwnDescription(dir.file("a.zip"), "CP866", kHelper);
    EXPECT_FALSE(result.damagedArchive);
    EXPECT_FALSE(result.cancelled);
    if (!c.expected) {
        EXPECT_EQ(result.description, std::nullopt);
        return;
    }
    ASSERT_TRUE(result.description.has_value());
    EXPECT_EQ(result.description->source, *c.expected);
    // Indexed by the numeric value of DescriptionSource, so the texts must stay in the order of
    // its enumerators: FileIdDiz is 0 and picks "from diz", DescriptIon is 3 and picks "from
    // descript.ion". A reordered or extended enum needs this array changed with it.
    const char* texts[] = {"from diz", "from sdi", "from files.bbs", "from descript.ion"};
    EXPECT_EQ(result.description->text, texts[static_cast<int>(*c.expected)]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PriorityTest,
    ::testing::Values(
        PriorityCase{"diz beats all", true, true, true, true, DescriptionSource::FileIdDiz},
        PriorityCase{"sdi beats the lists", false, true, true, true, DescriptionSource::DescSdi},
        PriorityCase{"files.bbs beats descript.ion", false, false, true, true,
                     DescriptionSource::FilesBbs},
        PriorityCase{"descript.ion last", false, false, false, true,
                     DescriptionSource::DescriptIon},
        PriorityCase{"none at all", false, false, false, false, std::nullopt}),
    caseName<PriorityCase>);

TEST(OwnDescription, DizThatCleansToNothingGivesWayToTheNextSource) {
    TempDir dir;
    // Both entries are present but hold nothing to show: the DIZ is a colour reset and blanks, and
    // DESC.SDI has one space before the 0x1A end-of-file mark, after which text no longer counts.
    // Being present is therefore not enough to win.
    writeArchive(dir.file("a.zip"), kZip,
                 {{"FILE_ID.DIZ", "\x1B[0m\r\n   \r\n"}, {"DESC.SDI", " \x1A text after EOF"}});
    writeFile(dir.file("FILES.BBS"), "A.ZIP  listed\r\n");
    const DescribeResult result = findOwnDescription(dir.file("a.zip"), "CP866", kHelper);
    ASSERT_TRUE(result.description.has_value());
    EXPECT_EQ(result.description->source, DescriptionSource::FilesBbs);
    EXPECT_EQ(result.description->text, "listed");
}

TEST(OwnDescription, GivesTheLineAndTheTextAsDrawn) {
    TempDir dir;
    // CP866 bytes with colour sequences, a double-line frame around the word and a 0x1A followed
    // by trailing data, so that each form of the result has something different to drop or keep.
    const std::string diz = "\x1B[1;37m\xC9\xCD\xBB\x1B[0m " + kPrivetCp866 +
                            "\r\n\xC8\xCD\xBC\r\n\x1A"
                            "SAUCE00";
    writeArchive(dir.file("a.7z"), k7z, {{"FILE_ID.DIZ", diz}});
    const DescribeResult result = findOwnDescription(dir.file("a.7z"), "CP866", kHelper);
    ASSERT_TRUE(result.description.has_value());
    EXPECT_EQ(result.description->text, kPrivetUtf8);
    // The three forms differ in how much they keep: text loses colours and frame, raw is every
    // byte of the entry including what follows 0x1A, and decoded is UTF-8 that keeps colours,
    // frame and line breaks but ends before 0x1A. The frame byte 0xC9, for example, becomes E2 95
    // 94 in decoded.
    EXPECT_EQ(result.description->raw, diz);
    EXPECT_EQ(result.description->codePage, "CP866");
    EXPECT_EQ(result.description->decoded,
              "\x1B[1;37m\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\x1B[0m " + kPrivetUtf8 +
                  "\r\n\xE2\x95\x9A\xE2\x95\x90\xE2\x95\x9D\r\n");
    ASSERT_TRUE(result.shown.has_value());
    EXPECT_EQ(result.shown->source, DescriptionSource::FileIdDiz);
    EXPECT_EQ(result.shown->text, kPrivetUtf8);
}

TEST(OwnDescription, PureArtGivesNoLineButIsStillShown) {
    TempDir dir;
    std::string art;
    // Four rows of 30 full blocks and two shades make 32 drawn characters each. The only letters
    // in the entry are the "lb" added below, and those must not pass for a description.
    for (int row = 0; row < 4; ++row) {
        art += std::string(30, '\xDB') + "\xB1\xB2\r\n";
    }
    writeArchive(dir.file("a.zip"), kZip, {{"FILE_ID.DIZ", art + "  lb"}});
    // The date and size columns have to be skipped too: only "A tool" is the description.
    writeFile(dir.file("FILES.BBS"), "A.ZIP  12/15/2010  11258  A tool\r\n");
    const DescribeResult result = findOwnDescription(dir.file("a.zip"), "CP437", kHelper);
    ASSERT_TRUE(result.description.has_value());
    EXPECT_EQ(result.description->source, DescriptionSource::FilesBbs);
    EXPECT_EQ(result.description->text, "A tool");
    ASSERT_TRUE(result.shown.has_value());
    EXPECT_EQ(result.shown->source, DescriptionSource::FileIdDiz);
    // The art stays available through shown although its text is empty, so an empty text there
    // does not mean that there is nothing to show.
    EXPECT_EQ(result.shown->text, "");
    EXPECT_EQ(result.shown->codePage, "CP437");
}

TEST(OwnDescription, TakesTheLengthItIsGiven) {
    TempDir dir;
    writeArchive(dir.file("a.zip"), kZip, {{"FILE_ID.DIZ", "Foo Tool does many things\r\n"}});
    // The limit of 16 includes the dots: "Foo Tool does" is 13 characters and "..." makes 16. The
    // cut falls between words, so no part of "many" is left.
    const DescribeResult result =
        findOwnDescription(dir.file("a.zip"), "CP437", kHelper, nullptr, 16);
    ASSERT_TRUE(result.description.has_value());
    EXPECT_EQ(result.description->text, "Foo Tool does...");
}

// The frame of an ordinary boxed DIZ once made a send under ansi=CP1251 fail.
TEST(OwnDescription, BoxedCp437DizIsSentInCp1251WithItsAdaptedLine) {
    TempDir dir;
    writeArchive(dir.file("a.zip"), kZip,
                 {{"FILE_ID.DIZ", "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
                                  "\xBA Caf\x82 v1 \xFE \xBA\r\n"
                                  "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n"}});
    const DescribeResult result = findOwnDescription(dir.file("a.zip"), "CP437", kHelper);
    ASSERT_TRUE(result.description.has_value());
    // In CP437 0x82 is é, which is C3 A9 in UTF-8. The frame and the 0xFE square at the end of the
    // line are gone before the text is sent.
    EXPECT_EQ(result.description->text, "Caf\xC3\xA9 v1");
    const CodePages pages = CodePages::create("CP1251", "CP866");
    const AdaptedText sent = pages.adaptUtf8ToAnsi(result.description->text);
    // CP1251 has no é, so it is replaced by a plain e and adapted reports the change. Had a frame
    // character survived in the text, these bytes would differ.
    EXPECT_EQ(sent.bytes, "Cafe v1");
    EXPECT_TRUE(sent.adapted);
}

class ListFileNameTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ListFileNameTest, FindsTheListHoweverItsNameIsCased) {
    TempDir dir;
    writeFile(dir.file("tool.exe"), "MZ");
    // One line serves both kinds of list, since each accepts a name, blanks and then the text. The
    // parameter changes only the name of the list file.
    writeFile(dir.file(GetParam()), "TOOL.EXE  A tool\r\n");
    const DescribeResult result = findOwnDescription(dir.file("tool.exe"), "CP866", kHelper);
    ASSERT_TRUE(result.description.has_value());
    EXPECT_EQ(result.description->text, "A tool");
}

INSTANTIATE_TEST_SUITE_P(Names, ListFileNameTest,
                         ::testing::Values("FILES.BBS", "files.bbs", "Files.Bbs", "DESCRIPT.ION",
                                           "descript.ion"),
                         [](const auto& testCase) {
                             std::string name = testCase.param;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so FILES.BBS becomes FILES_BBS. Each value needs a dot, or
                             // find returns npos and the index is out of range.
                             name[name.find('.')] = '_';
                             return name;
                         });

TEST(OwnDescription, FindsAListedNameWrittenInTheListsCodePage) {
    TempDir dir;
    // The file system spells the name in UTF-8 (the tests' locale), the list in CP866.
    writeFile(dir.file(kPrivetUtf8 + ".zip"), "not an archive");
    // The match works only if the list is decoded from CP866 before its names are compared with
    // the UTF-8 file name; the extension differs in case as well.
    writeFile(dir.file("files.bbs"), kPrivetCp866 + ".ZIP  " + kPrivetCp866 + "\r\n");
    const DescribeResult result =
        findOwnDescription(dir.file(kPrivetUtf8 + ".zip"), "CP866", kHelper);
    ASSERT_TRUE(result.description.has_value());
    EXPECT_EQ(result.description->text, kPrivetUtf8);
}

TEST(OwnDescription, DamagedArchiveIsFlaggedAndTheListStillAnswers) {
    TempDir dir;
    writeFile(dir.file("fake.zip"), "These bytes are no archive at all.");
    // Same bytes as fake.zip, so that only the extension can account for a different flag.
    writeFile(dir.file("fake.txt"), "These bytes are no archive at all.");
    writeFile(dir.file("FILES.BBS"), "FAKE.ZIP  listed\r\n");

    const DescribeResult zip = findOwnDescription(dir.file("fake.zip"), "CP866", kHelper);
    EXPECT_TRUE(zip.damagedArchive);
    ASSERT_TRUE(zip.description.has_value());
    EXPECT_EQ(zip.description->text, "listed");

    // Only a name that promises an archive makes unknown bytes a damaged one.
    EXPECT_FALSE(findOwnDescription(dir.file("fake.txt"), "CP866", kHelper).damagedArchive);
    writeFile(dir.file("fake.arj"), "These bytes are no archive at all.");
    EXPECT_TRUE(findOwnDescription(dir.file("fake.arj"), "CP866", kHelper).damagedArchive);
}

TEST(OwnDescription, FileInAFormatNotReadIsNoDamagedArchive) {
    TempDir dir;
    // Names that once promised an archive, in formats no longer read.
    writeArchive(dir.file("a.tar.lz"),
                 ArchiveKind{"tar_lzip", ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_LZIP},
                 {{"FILE_ID.DIZ", "inside"}});
    writeArchive(dir.file("a.tar.Z"),
                 ArchiveKind{"tar_compress", ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_COMPRESS},
                 {{"FILE_ID.DIZ", "inside"}});
    writeFile(dir.file("FILES.BBS"), "A.TAR.LZ  listed\r\nA.TAR.Z  listed\r\n");
    for (const char* name : {"a.tar.lz", "a.tar.Z"}) {
        const DescribeResult result = findOwnDescription(dir.file(name), "CP866", kHelper);
        EXPECT_FALSE(result.damagedArchive) << name;
        ASSERT_TRUE(result.description.has_value()) << name;
        // The archives really do contain a FILE_ID.DIZ, so an answer from FILES.BBS shows that
        // they were not opened as archives, and not merely that they had no description.
        EXPECT_EQ(result.description->source, DescriptionSource::FilesBbs) << name;
    }
}

TEST(OwnDescription, EncryptedDizFallsBackToTheList) {
    TempDir dir;
    // The entry is encrypted when written, and the look-up is given no password. The archive
    // itself is intact, so an unreadable entry must lead to the next source without raising the
    // damaged flag.
    writeArchive(dir.file("a.zip"),
                 ArchiveKind{"zipcrypt", ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE,
                             "zip:encryption=zipcrypt", "secret"},
                 {{"FILE_ID.DIZ", "hidden"}});
    writeFile(dir.file("DESCRIPT.ION"), "a.zip listed\r\n");
    const DescribeResult result = findOwnDescription(dir.file("a.zip"), "CP866", kHelper);
    EXPECT_FALSE(result.damagedArchive);
    ASSERT_TRUE(result.description.has_value());
    EXPECT_EQ(result.description->source, DescriptionSource::DescriptIon);
}

TEST(OwnDescription, FifoNamedLikeAnArchiveDoesNotBlock) {
    TempDir dir;
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. A look-up
    // that blocked would hang this test, which has no deadline of its own, rather than fail it.
    ASSERT_EQ(::mkfifo(dir.file("pipe.zip").c_str(), 0600), 0);
    writeFile(dir.file("FILES.BBS"), "PIPE.ZIP  a pipe\r\n");
    const DescribeResult result = findOwnDescription(dir.file("pipe.zip"), "CP866", kHelper);
    ASSERT_TRUE(result.description.has_value());
    EXPECT_EQ(result.description->source, DescriptionSource::FilesBbs);
}

TEST(OwnDescription, ReadsOnlyTheStartOfAHugeFilesBbs) {
    TempDir dir;
    writeFile(dir.file("early.zip"), "x");
    writeFile(dir.file("late.zip"), "x");
    writeFile(dir.file("FILES.BBS"), "EARLY.ZIP  near the start\r\n");
    // 100 MB, nearly all of it a hole; an entry far beyond the bound is not reached.
    const int fd = ::open(dir.file("FILES.BBS").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The leading line break ends the run of zero bytes that the hole reads as, so the entry
    // stands on a line of its own and is missed only because of its distance.
    const std::string late = "\r\nLATE.ZIP  far away\r\n";
    ASSERT_EQ(::pwrite(fd, late.data(), late.size(), 50 * 1024 * 1024),
              static_cast<ssize_t>(late.size()));
    // Comes after the write at 50 MiB and only lengthens the file to 100 MiB, so the late entry
    // stays in place.
    ASSERT_EQ(::ftruncate(fd, 100 * 1024 * 1024), 0);
    ::close(fd);

    const DescribeResult early = findOwnDescription(dir.file("early.zip"), "CP866", kHelper);
    ASSERT_TRUE(early.description.has_value());
    EXPECT_EQ(early.description->text, "near the start");
    EXPECT_EQ(findOwnDescription(dir.file("late.zip"), "CP866", kHelper).description, std::nullopt);
}

TEST(OwnDescription, LineCutByTheListBoundIsNotTaken) {
    TempDir dir;
    writeFile(dir.file("cut.zip"), "x");
    // The entry's line starts before the bound and ends after it.
    std::string list(kDescriptionListLimit - 20, ';');
    // The filler and the line break take up the limit less 18 bytes, so just "CUT.ZIP  a descrip"
    // lies within it. Taking the cut line would give "a descrip" as the description; the whole
    // line has to be dropped instead.
    list += "\r\nCUT.ZIP  a description that the bound cuts in two\r\n";
    writeFile(dir.file("FILES.BBS"), list);
    EXPECT_EQ(findOwnDescription(dir.file("cut.zip"), "CP866", kHelper).description, std::nullopt);
}

TEST(OwnDescription, CancelledLookupGivesNothing) {
    TempDir dir;
    writeArchive(dir.file("a.zip"), kZip, {{"FILE_ID.DIZ", "text"}});
    writeFile(dir.file("FILES.BBS"), "A.ZIP  listed\r\n");
    // Set before the call, so the outcome does not depend on timing. Archive and list could both
    // answer, yet a cancelled look-up must not fall back to the list as a damaged archive does.
    const std::atomic<bool> cancel{true};
    const DescribeResult result = findOwnDescription(dir.file("a.zip"), "CP866", kHelper, &cancel);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.description, std::nullopt);
}

TEST(OwnDescription, MissingFileHasNoDescription) {
    TempDir dir;
    const DescribeResult result = findOwnDescription(dir.file("gone.zip"), "CP866", kHelper);
    EXPECT_EQ(result.description, std::nullopt);
    // The .zip name alone does not make a damaged archive: there have to be bytes that fail to be
    // one.
    EXPECT_FALSE(result.damagedArchive);
}

} // namespace
} // namespace dresk::test
