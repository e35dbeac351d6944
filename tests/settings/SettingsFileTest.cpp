/*
 * Reads and writes single entries of an INI file on disk through SettingsFile, and checks both the
 * values returned and the exact bytes left behind. Two tables hold the parsing and writing rules:
 * a read case pairs a file text with the value found in it, a write case pairs the text before
 * with the text after and then reads the value back. The tests around them deal with the file
 * itself: missing, changed by others, reached through a symlink, read-only, in a folder that takes
 * no new files, or failing in the middle of a read.
 */
#include "settings/SettingsFile.h"
#include "support/CaseName.h"
#include "support/ReadOnly.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace dresk::test {
namespace {

// One lookup in a given file text. An expected value of "<default>" means that the entry must not
// be found.
struct ReadCase {
    const char* name;
    const char* content;
    const char* section;
    const char* key;
    const char* expected;
};

class SettingsRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsRead, ReadsAsTheClassicFunctionsDo) {
    TempDir dir;
    const auto& c = GetParam();
    writeFile(dir.file("dresk.ini"), c.content);
    // The default is a text that no file here holds, which keeps a missing entry apart from an
    // empty one: "pref_fecho=" must give "" and not the default.
    EXPECT_EQ(SettingsFile(dir.file("dresk.ini")).read(c.section, c.key, "<default>"), c.expected);
}

// Lookup stops at the first match on both levels. With "[path] kelto=/k" followed by a second
// [path] that holds config, the search for config ends with the first section and gives the
// default. Quotes come off as a pair, after the blanks around the value, so blanks inside them
// survive: config=" /x " gives /x with a blank on either side. The long value has 129 characters,
// a slash and two runs of 64, and must not be cut.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsRead,
    ::testing::Values(
        ReadCase{"plain", "[path]\nconfig=/etc/olvane/config\n", "path", "config",
                 "/etc/olvane/config"},
        ReadCase{"crlf", "[path]\r\nconfig=C:\\olvane\\config\r\nkelto=k\r\n", "path", "config",
                 "C:\\olvane\\config"},
        ReadCase{"blanks around names and values", "  [ path ]  \n  config  =  /a b  \n", "path",
                 "config", "/a b"},
        ReadCase{"double quotes", "[path]\nconfig=\" /x \"\n", "path", "config", " /x "},
        ReadCase{"single quotes", "[path]\nconfig='/y'\n", "path", "config", "/y"},
        ReadCase{"unmatched quote stays", "[path]\nconfig=\"/z\n", "path", "config", "\"/z"},
        ReadCase{"case of names", "[PATH]\nConfig=/c\n", "path", "CONFIG", "/c"},
        ReadCase{"comments and junk", "; note\n[path]\n;config=/no\njunk line\nconfig=/yes\n",
                 "path", "config", "/yes"},
        ReadCase{"first key counts", "[path]\nconfig=/first\nconfig=/second\n", "path", "config",
                 "/first"},
        ReadCase{"first section counts", "[path]\nkelto=/k\n[path]\nconfig=/later\n", "path",
                 "config", "<default>"},
        ReadCase{"key of another section", "[options]\nconfig=/o\n[path]\nkelto=/k\n", "path",
                 "config", "<default>"},
        ReadCase{"bom", "\xEF\xBB\xBF[path]\nconfig=/bom\n", "path", "config", "/bom"},
        ReadCase{"no final line feed", "[path]\nconfig=/last", "path", "config", "/last"},
        ReadCase{"empty value", "[options]\npref_fecho=\n", "options", "pref_fecho", ""},
        ReadCase{"value with equals sign", "[path]\nconfig=/a=b\n", "path", "config", "/a=b"},
        ReadCase{"missing section", "[options]\npref_fecho=X\n", "path", "last", "<default>"},
        ReadCase{"long value comes back whole",
                 "[path]\nlast=/"
                 "0123456789012345678901234567890123456789012345678901234567890123"
                 "0123456789012345678901234567890123456789012345678901234567890123\n",
                 "path", "last",
                 "/0123456789012345678901234567890123456789012345678901234567890123"
                 "0123456789012345678901234567890123456789012345678901234567890123"}),
    caseName<ReadCase>);

// No file is not an error for a reader: it gets the default passed in, or an empty string when it
// passes none.
TEST(SettingsRead, MissingFileGivesTheDefault) {
    TempDir dir;
    EXPECT_EQ(SettingsFile(dir.file("dresk.ini")).read("path", "config"), "");
    EXPECT_EQ(SettingsFile(dir.file("dresk.ini")).read("path", "config", "d"), "d");
}

// The same object must see what another program stored between two reads. Both texts have the same
// length, so comparing file sizes would not reveal the change.
TEST(SettingsRead, NothingIsCached) {
    TempDir dir;
    SettingsFile file(dir.file("dresk.ini"));
    writeFile(file.path(), "[path]\nlast=/one\n");
    EXPECT_EQ(file.read("path", "last"), "/one");
    writeFile(file.path(), "[path]\nlast=/two\n");
    EXPECT_EQ(file.read("path", "last"), "/two");
}

// One write, with the whole file before and after it, so that anything else the write touches
// fails the case.
struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

class SettingsWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SettingsWrite, ChangesOnlyTheEntry) {
    TempDir dir;
    const auto& c = GetParam();
    writeFile(dir.file("dresk.ini"), c.before);
    ASSERT_TRUE(SettingsFile(dir.file("dresk.ini")).write(c.section, c.key, c.value));
    EXPECT_EQ(readFile(dir.file("dresk.ini")), c.after);
    // Shows that the stored form, quoted or bare, reads back as the value given. For the empty
    // value this check alone would also pass if the entry were missing, as the default is empty
    // too; the byte comparison above settles that case.
    EXPECT_EQ(SettingsFile(dir.file("dresk.ini")).read(c.section, c.key), c.value);
}

// A replaced line keeps the key as the file spells it but loses the blanks around the equals sign:
// "Config = /old" becomes "Config=/new". A new key goes before the blank line that ends its
// section, not after it. In a file without a final line feed, the old last line gains one and the
// new last line goes without, so the file still ends as it did.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsWrite,
    ::testing::Values(
        WriteCase{"replace in place keeps everything else",
                  "; dresk\r\n[path]\r\nConfig = /old\r\nkelto=/k\r\n\r\n[options]\r\n", "path",
                  "config", "/new",
                  "; dresk\r\n[path]\r\nConfig=/new\r\nkelto=/k\r\n\r\n[options]\r\n"},
        WriteCase{"add to the end of its section", "[path]\nconfig=/c\n\n[options]\npref_fecho=X\n",
                  "path", "last", "/home",
                  "[path]\nconfig=/c\nlast=/home\n\n[options]\npref_fecho=X\n"},
        WriteCase{"add a section", "[path]\nconfig=/c\n", "options", "pref_fecho", "R50.FILES",
                  "[path]\nconfig=/c\n[options]\npref_fecho=R50.FILES\n"},
        WriteCase{"crlf file gets crlf lines", "[path]\r\nconfig=/c\r\n", "options", "pref_fecho",
                  "E", "[path]\r\nconfig=/c\r\n[options]\r\npref_fecho=E\r\n"},
        WriteCase{"no final line feed", "[path]\nconfig=/c", "path", "last", "/l",
                  "[path]\nconfig=/c\nlast=/l"},
        WriteCase{"only the first of duplicate keys", "[path]\nlast=/a\nlast=/b\n", "path", "last",
                  "/c", "[path]\nlast=/c\nlast=/b\n"},
        WriteCase{"empty value", "[options]\npref_fecho=OLD\n", "options", "pref_fecho", "",
                  "[options]\npref_fecho=\n"},
        WriteCase{"bom stays", "\xEF\xBB\xBF[path]\nlast=/a\n", "path", "last", "/b",
                  "\xEF\xBB\xBF[path]\nlast=/b\n"},
        // Reading drops blanks and a pair of quotes at the ends of a value: such values go
        // between double quotes, which reading takes off again.
        WriteCase{"leading blank is quoted", "[path]\nlast=/a\n", "path", "last", " /b",
                  "[path]\nlast=\" /b\"\n"},
        WriteCase{"trailing tab is quoted", "[path]\nlast=/a\n", "path", "last", "/b\t",
                  "[path]\nlast=\"/b\t\"\n"},
        WriteCase{"only blanks are quoted", "[path]\nlast=/a\n", "path", "last", "  ",
                  "[path]\nlast=\"  \"\n"},
        WriteCase{"double quotes at both ends are kept", "[path]\nlast=/a\n", "path", "last",
                  "\"/b\"", "[path]\nlast=\"\"/b\"\"\n"},
        WriteCase{"single quotes at both ends are kept", "[path]\nlast=/a\n", "path", "last",
                  "'/b'", "[path]\nlast=\"'/b'\"\n"},
        WriteCase{"quote at one end stays bare", "[path]\nlast=/a\n", "path", "last", "\"/b",
                  "[path]\nlast=\"/b\n"},
        WriteCase{"different quotes stay bare", "[path]\nlast=/a\n", "path", "last", "\"/b'",
                  "[path]\nlast=\"/b'\n"},
        WriteCase{"lone quote stays bare", "[path]\nlast=/a\n", "path", "last", "\"",
                  "[path]\nlast=\"\n"},
        WriteCase{"blanks inside stay bare", "[path]\nlast=/a\n", "path", "last", "/a b",
                  "[path]\nlast=/a b\n"},
        WriteCase{"new entry quoted in a crlf file", "[path]\r\nlast=/a\r\n", "path", "config",
                  " /c ", "[path]\r\nlast=/a\r\nconfig=\" /c \"\r\n"},
        // A carriage return that ends the file belongs to the last value ("x\r"): the line
        // gets an ending of its own, not an LF that would turn it into a CRLF.
        WriteCase{"bare cr at the end stays with its entry", "[path]\nlast=x\r", "path", "config",
                  "/c", "[path]\nlast=x\r\r\nconfig=/c"},
        WriteCase{"bare cr at the end stays before a new section", "[path]\nlast=x\r", "options",
                  "pref_fecho", "E", "[path]\nlast=x\r\r\n[options]\npref_fecho=E\n"},
        WriteCase{"bare cr at the end of a crlf file", "[path]\r\nlast=x\r", "options",
                  "pref_fecho", "E", "[path]\r\nlast=x\r\r\n[options]\r\npref_fecho=E\r\n"},
        WriteCase{"bare cr goes with the value it ends", "[path]\nlast=x\r", "path", "last", "y",
                  "[path]\nlast=y"}),
    caseName<WriteCase>);

// With no file to take a line ending from, the new one gets LF. inDirectory supplies the name
// dresk.ini.
TEST(SettingsWrite, FirstWriteCreatesTheFile) {
    TempDir dir;
    SettingsFile file = SettingsFile::inDirectory(dir.str());
    ASSERT_TRUE(file.write("path", "last", "/srv/files"));
    EXPECT_EQ(readFile(dir.file("dresk.ini")), "[path]\nlast=/srv/files\n");
}

TEST(SettingsWrite, KeepsPermissionsAndWritesThroughASymlink) {
    TempDir dir;
    const std::string target = dir.file("real.ini");
    writeFile(target, "[path]\nlast=/a\n");
    ::chmod(target.c_str(), 0600);
    // The settings are opened through the link while the text lives in real.ini. A write that
    // renamed a new file over the path it was given would replace the link and leave real.ini with
    // the old text.
    ASSERT_EQ(::symlink(target.c_str(), dir.file("dresk.ini").c_str()), 0);

    ASSERT_TRUE(SettingsFile(dir.file("dresk.ini")).write("path", "last", "/b"));

    // lstat looks at the link itself, where stat would follow it and report on real.ini.
    struct stat link {};
    ASSERT_EQ(::lstat(dir.file("dresk.ini").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(readFile(target), "[path]\nlast=/b\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // A newly made file commonly gets 0644, so a write that did not carry the mode over would open
    // a private file to other users, and would show here.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Every refused write says so and leaves the file as it was.
TEST(SettingsWrite, RefusedWritesChangeNothing) {
    TempDir dir;
    const std::string path = dir.file("dresk.ini");
    const std::string before = "[path]\nlast=/a\n";
    writeFile(path, before);
    SettingsFile file(path);

    // Compares the bytes after every attempt rather than once at the end, so a failure names the
    // write that did the damage.
    auto expectRefused = [&](const std::string& section, const std::string& key,
                             const std::string& value) {
        EXPECT_FALSE(file.write(section, key, value))
            << "write of [" << section << "] '" << key << "'='" << value << "' was not refused";
        EXPECT_EQ(readFile(path), before);
    };

    // Entries that could not be read back as written.
    expectRefused("path", "last", "/x\n[path]\nconfig=/evil");
    // Followed by the line feed of its line, this carriage return would be taken for part of a
    // CRLF ending, and the value would read back as "/x".
    expectRefused("path", "last", "/x\r");
    // Blanks around a key are dropped in reading, so this entry would come back under the name
    // last, which is another key.
    expectRefused("path", " last", "/b");
    expectRefused("path", "last\t", "/b");
    // The line would be a comment.
    expectRefused("path", ";last", "/b");
    // The first equals sign ends the key, so "la=st=/b" would read as la with the value "st=/b".
    expectRefused("path", "la=st", "/b");
    expectRefused("path", "[last]", "/b");
    // Blanks inside the brackets are dropped as well: "[ path]" reads as the section path.
    expectRefused(" path", "last", "/b");
    expectRefused("pa]th", "last", "/b");
    expectRefused("path\n", "last", "/b");
    {
        // Nothing is wrong with the entry written in this block. The refusal must come from the
        // file being read-only, although the folder around it has not been made so.
        ReadOnly readOnly(path);
        if (!readOnly.effective())
            GTEST_SKIP() << "no way to make a file read-only for this user here";
        expectRefused("path", "last", "/b");
    }
    EXPECT_EQ(readFile(path), before);
}

// A folder that takes no new files, with a writable dresk.ini in it, as a settings folder
// on a read-only bind mount with the file bound writable over it: the classic functions
// write the file in place, and so does dresk.
TEST(SettingsWrite, FolderThatTakesNoNewFilesIsWrittenInPlace) {
    TempDir dir;
    const std::string path = dir.file("dresk.ini");
    writeFile(path, "; kept\r\n[path]\r\nlast=/a\r\n");
    ::chmod(path.c_str(), 0640);
    // Taken before the writes, for the inode number compared at the end.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    {
        ReadOnly readOnly(dir.str());
        if (!readOnly.effective())
            GTEST_SKIP() << "no way to make a directory read-only for this user here";
        SettingsFile file(path);
        // The first write makes the value grow from 2 to 24 characters and the second shrinks it
        // back to 2. Written over the old text without cutting the file, the second would leave 22
        // stray bytes at the end.
        EXPECT_TRUE(file.write("path", "last", "/a/much/longer/directory"));
        EXPECT_EQ(file.read("path", "last"), "/a/much/longer/directory");
        EXPECT_TRUE(file.write("path", "last", "/b")); // shorter: the old tail must go
    }
    EXPECT_EQ(readFile(path), "; kept\r\n[path]\r\nlast=/b\r\n");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // The same inode means that the file was overwritten; a new file renamed into place would have
    // another number. On a file bind mount such a rename fails, so overwriting is the way left.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // No helper file may stay behind in the folder.
    EXPECT_EQ(dir.names(), std::set<std::string>{"dresk.ini"});
}

// A read that fails part of the way gives no text at all: not the part as if it were the
// whole file, which a write would then store in place of the file. A FIFO whose writer
// stays open is a file whose reads fail (EAGAIN) after the bytes that are there.
TEST(SettingsFile, ReadFailingPartOfTheWayIsNoFile) {
    TempDir dir;
    const std::string path = dir.file("dresk.ini");
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // Opening for both directions does not wait for a second process, as opening a FIFO for
    // writing alone would, and makes this descriptor the writer that stays open.
    const int fifo = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    const std::string text = "[path]\nlast=/a\nconfig=/c\n";
    SettingsFile file(path);

    ASSERT_EQ(::write(fifo, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // The bytes that do arrive already hold last=/a, so a reader that used what it got before the
    // failure would return "/a" here.
    EXPECT_EQ(file.read("path", "last", "<fallback>"), "<fallback>");

    // The read above has emptied the FIFO. Without new bytes the write would be tried on a read
    // that fails at once, not on one that fails part of the way.
    ASSERT_EQ(::write(fifo, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_FALSE(file.write("path", "last", "/b"));
    ::close(fifo);
    struct stat st {};
    // A write that went ahead with the partial text could have put a regular file in place of the
    // FIFO. The folder listing below also rules out a leftover helper file.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(dir.names(), std::set<std::string>{"dresk.ini"});
}

// With no dresk.ini to overwrite and no right to create one, neither way of storing is open, and
// the write has to report failure.
TEST(SettingsWrite, RefusedInAReadOnlyDirectoryWithoutAFile) {
    TempDir dir;
    // Made read-only while still empty, so that no dresk.ini exists when the write is tried.
    ReadOnly readOnly(dir.str());
    if (!readOnly.effective())
        GTEST_SKIP() << "no way to make a directory read-only for this user here";
    SettingsFile file = SettingsFile::inDirectory(dir.str());
    EXPECT_FALSE(file.write("path", "last", "/a"));
}

} // namespace
} // namespace dresk::test
