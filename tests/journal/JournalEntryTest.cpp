#include "journal/JournalEntry.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace dresk::test {
namespace {

using namespace std::string_literals;

// ---------------------------------------------------------------------------------------------
// The line each outcome gives, and back.

struct LineCase {
    std::string name;
    JournalEntry entry;
    std::string line;
};

class LineCaseTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineCaseTest, FormatsToExactlyThisLineAndReadsBack) {
    EXPECT_EQ(formatLine(GetParam().entry), GetParam().line);
    EXPECT_EQ(parseLine(GetParam().line), GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineCaseTest,
    ::testing::Values(
        LineCase{"sent and deleted",
                 {"2024-03-01 12:05:09", Outcome::Sent, "", "R50.SOFT", "/home/fido/out/dresk.zip",
                  123456, 0xCBF43926, true, "dresk 1.0"},
                 "dresk1\t2024-03-01 12:05:09\tsent\t\tR50.SOFT\t/home/fido/out/dresk.zip\t123456"
                 "\tCBF43926\tyes\tdresk 1.0\tend\n"},
        LineCase{"failed with its reason",
                 {"1999-12-31 23:59:59", Outcome::Failed, "exit status 3", "NODELIST",
                  "/out/nodelist.a50", 0, 0x0000ABCD, false, ""},
                 "dresk1\t1999-12-31 23:59:59\tfailed\texit status 3\tNODELIST\t/out/nodelist.a50"
                 "\t0\t0000ABCD\tno\t\tend\n"},
        LineCase{"cancelled",
                 {"2024-03-01 12:05:10", Outcome::Cancelled, "", "R50.SOFT", "/out/a.rar",
                  18446744073709551615u, 0xFFFFFFFF, false, "a"},
                 "dresk1\t2024-03-01 12:05:10\tcancelled\t\tR50.SOFT\t/out/a.rar"
                 "\t18446744073709551615\tFFFFFFFF\tno\ta\tend\n"},
        LineCase{"stopped",
                 {"2024-03-01 12:05:11", Outcome::Stopped, "", "R50.SOFT", "/out/b.rar", 7, 1,
                  false, "b"},
                 "dresk1\t2024-03-01 "
                 "12:05:11\tstopped\t\tR50.SOFT\t/out/b.rar\t7\t00000001\tno\tb\tend\n"},
        LineCase{"refused before any run",
                 {"2024-03-01 12:05:12", Outcome::Refused,
                  "path cannot be written in code page CP866", "R50.SOFT", "/out/\xE2\x82\xAC.zip",
                  9, 0x10, false, "euro"},
                 "dresk1\t2024-03-01 12:05:12\trefused\tpath cannot be written in code page CP866"
                 "\tR50.SOFT\t/out/\xE2\x82\xAC.zip\t9\t00000010\tno\teuro\tend\n"},
        // Written before a run; the run's outcome line follows it.
        LineCase{"started",
                 {"2024-03-01 12:05:12", Outcome::Started, "", "R50.NODELIST", "/in/NODELIST.A50",
                  4096, 0xCAFE0001, false, "Nodelist"},
                 "dresk1\t2024-03-01 12:05:12\tstarted\t\tR50.NODELIST\t/in/NODELIST.A50"
                 "\t4096\tCAFE0001\tno\tNodelist\tend\n"},
        LineCase{"tabs, line breaks and backslashes are escaped in every text",
                 {"2024-03-01 12:05:13", Outcome::Failed, "output:\nline 1\r\nline 2", "ECHO\tTAB",
                  "/out/tab\there/new\nline\\back.zip", 1, 2, false, "a\tb\r\nc\\d\\\\e\\n"},
                 "dresk1\t2024-03-01 12:05:13\tfailed\toutput:\\nline 1\\r\\nline 2\tECHO\\tTAB"
                 "\t/out/tab\\there/new\\nline\\\\back.zip\t1\t00000002\tno"
                 "\ta\\tb\\r\\nc\\\\d\\\\\\\\e\\\\n\tend\n"},
        LineCase{"other bytes stay as they are",
                 {"2024-03-01 12:05:14", Outcome::Sent, "", "\xCF\xF0\xE8\xE2\xE5\xF2",
                  "/out/\x8F\xE0\xA8\xA2\xA5\xE2\x01\x7F\xFF"s + '\0' + ".zip", 3, 4, true,
                  "\xFF\xFE quote\" 'apostrophe'"},
                 "dresk1\t2024-03-01 12:05:14\tsent\t\t\xCF\xF0\xE8\xE2\xE5\xF2"
                 "\t/out/\x8F\xE0\xA8\xA2\xA5\xE2\x01\x7F\xFF"s +
                     '\0' + ".zip\t3\t00000004\tyes\t\xFF\xFE quote\" 'apostrophe'\tend\n"}),
    test::caseName<LineCase>);

TEST(ParseLineTest, TakesTheLineWithoutItsLineFeedAndASizeOfZero) {
    const auto entry =
        parseLine("dresk1\t2024-03-01 12:05:09\tsent\t\tE\t/f\t0\tCBF43926\tno\td\tend");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->size, 0u);
    EXPECT_EQ(entry->crc, 0xCBF43926u);
    EXPECT_EQ(entry->description, "d");
}

// ---------------------------------------------------------------------------------------------
// Lines that are not records.

struct BadLineCase {
    std::string name;
    std::string line;
};

class BadLineTest : public ::testing::TestWithParam<BadLineCase> {};

TEST_P(BadLineTest, IsNoEntry) {
    EXPECT_EQ(parseLine(GetParam().line), std::nullopt);
}

// The good line these are made from, so that each case differs from it in one place.
const std::string kGood = "dresk1\t2024-03-01 12:05:09\tsent\t\tE\t/f\t1\tCBF43926\tno\td\tend";

// kGood with its field number `index` (the tag is 0) replaced by value.
std::string withField(std::size_t index, const std::string& value) {
    std::size_t begin = 0;
    for (std::size_t i = 0; i < index; ++i)
        begin = kGood.find('\t', begin) + 1;
    const std::size_t end = std::min(kGood.find('\t', begin), kGood.size());
    return kGood.substr(0, begin) + value + kGood.substr(end);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadLineTest,
    ::testing::Values(
        BadLineCase{"empty", ""}, BadLineCase{"a line of another program", "hatched /f into E"},
        BadLineCase{"another tag", withField(0, "dresk2")},
        BadLineCase{"tag in other case", withField(0, "DRESK1")},
        BadLineCase{"tag running on", withField(0, "dresk1x")}, BadLineCase{"tag alone", "dresk1"},
        BadLineCase{"a field too few",
                    "dresk1\t2024-03-01 12:05:09\tsent\t\tE\t/f\t1\tCBF43926\td\tend"},
        BadLineCase{"a field too many", withField(9, "d\textra")},
        BadLineCase{"time without seconds", withField(1, "2024-03-01 12:05")},
        BadLineCase{"time with letters", withField(1, "2024-03-01T12:05:09")},
        BadLineCase{"unknown outcome", withField(2, "SENT")},
        BadLineCase{"empty size", withField(6, "")}, BadLineCase{"signed size", withField(6, "+1")},
        BadLineCase{"size beyond 64 bits", withField(6, "18446744073709551616")},
        // Numbers the writer would not write.
        BadLineCase{"size with leading zeros", withField(6, "007")},
        BadLineCase{"size of two zeros", withField(6, "00")},
        BadLineCase{"CRC in lower case", withField(7, "cbf43926")},
        BadLineCase{"seven CRC digits", withField(7, "BF43926")},
        BadLineCase{"CRC not hex", withField(7, "CBF4392G")},
        BadLineCase{"deleted neither yes nor no", withField(8, "true")},
        BadLineCase{"unknown escape", withField(9, "d\\x")},
        BadLineCase{"backslash at the end", withField(9, "d\\")},
        BadLineCase{"raw carriage return", withField(9, "d\r")},
        BadLineCase{"cut short in the description",
                    withField(9, "a longer description").substr(0, kGood.size() + 10)},
        BadLineCase{"cut short in the end mark", kGood.substr(0, kGood.size() - 1)},
        BadLineCase{"end mark in other case", withField(10, "END")},
        BadLineCase{"two lines in one", kGood + "\n" + kGood}),
    test::caseName<BadLineCase>);

// ---------------------------------------------------------------------------------------------
// The time stamp.

TEST(JournalTimeTest, IsLocalTimeInTheJournalsShape) {
    const char* old = std::getenv("TZ");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TZ", "UTC-3", 1); // three hours east of UTC, without tzdata
    ::tzset();
    const std::string when = journalTime(1700000000);
    const std::string epoch = journalTime(0);
    if (saved)
        ::setenv("TZ", saved->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();

    EXPECT_EQ(when, "2023-11-15 01:13:20");
    EXPECT_EQ(epoch, "1970-01-01 03:00:00");
    EXPECT_TRUE(isJournalTime(when));
    EXPECT_FALSE(isJournalTime("2023-11-15 01:13:2"));
    EXPECT_FALSE(isJournalTime("2023/11/15 01:13:20"));
}

} // namespace
} // namespace dresk::test