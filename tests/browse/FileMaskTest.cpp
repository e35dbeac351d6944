#include "browse/FileMask.h"
#include "Utf8Locale.h"
#include "support/CaseName.h"
#include "support/Privet.h"

#include <string>
#include <vector>

namespace dresk::test {
namespace {

TEST(MaskPatternsTest, SplitsAtSemicolonsTrimsBlanksAndDropsEmptyParts) {
    EXPECT_EQ(maskPatterns(" *.zip ;;\t*.rar\t; ;*.7z"),
              (std::vector<std::string>{"*.zip", "*.rar", "*.7z"}));
    EXPECT_EQ(maskPatterns("*.*"), std::vector<std::string>{"*.*"});
    EXPECT_EQ(maskPatterns("a b.txt"), std::vector<std::string>{"a b.txt"});
    EXPECT_TRUE(maskPatterns("").empty());
    EXPECT_TRUE(maskPatterns(" ; ;").empty());
}

// ---------------------------------------------------------------------------------------------
// Which names a mask admits.

struct MaskCase {
    std::string name;
    std::string mask;
    std::vector<std::string> admitted;
    std::vector<std::string> refused;
};

void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

class FileMaskTest : public test::Utf8Locale, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(FileMaskTest, AdmitsExactlyTheseNames) {
    const FileMask mask(GetParam().mask);
    for (const std::string& name : GetParam().admitted)
        EXPECT_TRUE(mask.matches(name)) << name;
    for (const std::string& name : GetParam().refused)
        EXPECT_FALSE(mask.matches(name)) << name;
}

const std::string kCp866Arkhiv = "\xA0\xE0\xE5\xA8\xA2";      // "архив"
const std::string kCp866ArkhivUpper = "\x80\x90\x95\x88\x82"; // "АРХИВ"

INSTANTIATE_TEST_SUITE_P(
    Masks, FileMaskTest,
    ::testing::Values(
        MaskCase{"star dot star is every name",
                 "*.*",
                 {"readme", "a.b", ".hidden", "trail.", "\xFF", test::kPrivetCp866},
                 {}},
        MaskCase{"star is every name", "*", {"readme", ".hidden", "\xFF"}, {}},
        MaskCase{"suffix without regard to case",
                 "*.zip",
                 {"FILE.ZIP", "file.zip", "a.tar.Zip", ".zip", test::kPrivetCp866 + ".ZIP"},
                 {"zip", "file.zip.bak", "filezip", "file.zi"}},
        MaskCase{"upper case suffix", "*.ZIP", {"file.zip", "FILE.ZIP"}, {"file.rar"}},
        MaskCase{"several suffixes with blanks",
                 " *.gif; *.jpg ;;*.png ",
                 {"a.GIF", "b.jpg", "c.Png"},
                 {"d.jpeg", "e.gif.txt", "gif"}},
        MaskCase{"suffix of two dots", "*.tar.gz", {"x.TAR.GZ", "y.tar.gz"}, {"x.tgz", "x.gz"}},
        MaskCase{"a dot alone is names ending in a dot", "*.", {"trail."}, {"trail", "a.b"}},
        MaskCase{"cyrillic suffix in either case",
                 "*.архив",
                 {"Файл.АРХИВ", "файл.архив", "x.Архив"},
                 {"x.архивы", "архив"}},
        // Letters fold as echo names do: final sigma is sigma, in a name and in a set.
        MaskCase{"sigma in each of its forms",
                 "*σ.txt",
                 {"ΛΟΓΟΣ.TXT", "λογος.txt", "λογοσ.txt"},
                 {"λογο.txt"}},
        MaskCase{"final sigma in a set", "*[σ]", {"ΛΟΓΟΣ", "λογος"}, {"λογο"}},
        // Bytes the locale cannot read are matched as they are: never folded.
        MaskCase{"undecodable suffix by its bytes",
                 "*." + kCp866Arkhiv,
                 {"x." + kCp866Arkhiv},
                 {"x." + kCp866ArkhivUpper, "x.архив"}},
        MaskCase{"question mark is one character",
                 "file?.zip",
                 {"FILE1.ZIP", "fileя.zip", "file\xFF.zip"},
                 {"file12.zip", "file.zip"}},
        MaskCase{"question marks count characters, not bytes",
                 "??.txt",
                 {"ab.txt", "ёЖ.txt", "\U0001F600\U0001F600.txt"},
                 {"ё.txt", "abc.txt"}},
        MaskCase{"set of characters", "*.[zr]ip", {"a.ZIP", "a.rip"}, {"a.tip", "a.zzip"}},
        MaskCase{"range written in upper case", "[A-C]*", {"banana", "Cherry"}, {"delta"}},
        MaskCase{"range written in lower case", "[a-c]*", {"Banana", "cherry"}, {"Delta"}},
        MaskCase{"cyrillic range", "[а-в]*", {"Архив", "вариант"}, {"ёлка", "Яблоко"}},
        MaskCase{"upper case range from outside the alphabet",
                 "[Ё-Я]*",
                 {"ёлка", "Жук", "яблоко"},
                 {"apple", "ѐ"}},
        MaskCase{"range across cases as written", "[A-z]", {"_", "q", "Q"}, {"~", "0"}},
        MaskCase{"set negated with an exclamation mark",
                 "[!a-c]*",
                 {"delta", "_x", "ё"},
                 {"Banana", "apple"}},
        MaskCase{"set negated with a caret", "[^a-c]", {"d", "Я"}, {"B", "dd"}},
        MaskCase{"closing bracket first in a set", "[]x]*", {"]y", "X"}, {"y"}},
        MaskCase{"unclosed bracket is an ordinary character", "[abc", {"[ABC"}, {"a", "abc"}},
        MaskCase{"stars backtrack", "*a*b*c", {"xxAyyBzzC", "abc", "abcabc"}, {"abca", "cba"}},
        MaskCase{"wildcard without a star at the end", "a*", {"A", "a.b"}, {"ba"}},
        MaskCase{"nothing", " ; ", {}, {"a", ".hidden", ""}}),
    test::caseName<MaskCase>);

// ---------------------------------------------------------------------------------------------
// "Select by type": the names of the same type as the focused one.

struct TypeCase {
    std::string name;
    std::string like;
    std::vector<std::string> admitted;
    std::vector<std::string> refused;
};

void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.name;
}

class SameTypeTest : public test::Utf8Locale, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(SameTypeTest, AdmitsExactlyTheseNames) {
    const FileMask mask = FileMask::sameTypeAs(GetParam().like);
    for (const std::string& name : GetParam().admitted)
        EXPECT_TRUE(mask.matches(name)) << name;
    for (const std::string& name : GetParam().refused)
        EXPECT_FALSE(mask.matches(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Types, SameTypeTest,
    ::testing::Values(
        TypeCase{"suffix without regard to case",
                 "a.ZIP",
                 {"b.zip", "c.tar.zip", "D.Zip"},
                 {"b.zipx", "zip", "b.zip.bak"}},
        TypeCase{"the last suffix counts", "a.tar.gz", {"b.gz", "c.tar.GZ"}, {"b.tar", "b.tgz"}},
        TypeCase{"a hidden file's name is its suffix", ".profile", {"x.PROFILE"}, {"profile"}},
        TypeCase{"no suffix", "readme", {"license", "trail.", "Makefile"}, {"a.txt", ".hidden"}},
        TypeCase{"a dot at the end is no suffix", "trail.", {"readme"}, {"a.txt"}},
        TypeCase{"cyrillic suffix", "a.АРХ", {"b.арх", "c.Арх"}, {"b.архив"}},
        TypeCase{"undecodable suffix by its bytes",
                 test::kPrivetCp866 + "." + kCp866Arkhiv,
                 {"x." + kCp866Arkhiv},
                 {"x." + kCp866ArkhivUpper}},
        // The suffix is taken as written, never as a mask.
        TypeCase{"wildcard characters in the suffix are plain",
                 "a.[AB]*",
                 {"x.[ab]*"},
                 {"x.a", "x.b", "x.[ab]", "x.[ab]zz"}}),
    test::caseName<TypeCase>);

} // namespace
} // namespace dresk::test