/*
 * Checks that detectCyrillicCodePage names the page of a Russian text and gives nothing for Latin
 * text, drawings or too short a sample. Samples are written in UTF-8 and turned into a page's
 * bytes by in(), or given as bytes directly.
 */
#include "text/CodePageDetection.h"

#include "text/CodePages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dresk::test {
namespace {

// A description as a Russian author writes one, in each code page uploads come in.
const std::string kRussian =
    "Программа для просмотра и редактирования текстовых файлов в кодировках DOS и Windows. "
    "Поддерживает длинные строки, поиск и замену, печать и работу с несколькими окнами.";

// value() throws when the page lacks a character, so an unsuitable sample fails the test instead
// of passing unnoticed.
std::string in(const std::string& utf8, const char* page) {
    return convertCodePage(utf8, "UTF-8", page).value();
}

TEST(CodePageDetection, TellsTheCyrillicPagesApart) {
    // The text is the same each time and only its bytes differ: "П" is 0x8F in CP866, 0xCF in
    // CP1251 and 0xF0 in KOI8-R.
    for (const char* page : {"CP866", "CP1251", "KOI8-R"}) {
        EXPECT_EQ(detectCyrillicCodePage(in(kRussian, page)), std::optional<std::string>(page))
            << page;
    }
}

TEST(CodePageDetection, NeverTakesLatinTextOrArtForCyrillic) {
    // The drawings are the hard cases, for their bytes are letters elsewhere: the frame's 0xC9 and
    // 0xCD read as "Й" and "Н" in CP1251.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"ASCII", "Nodelist of region 50, weekly"},
        {"accents in CP437",
         in("Café crème à la carte, déjà vu: naïve résumé über alles", "CP437")},
        {"accents in CP1252",
         in("Café crème à la carte, déjà vu: naïve résumé über alles", "CP1252")},
        {"a CP437 frame", "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n\xBA Tools \xBA\r\n"
                          "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n"},
        {"blocks", "\xDB\xDB\xB2\xB2\xB1\xB1\xB0\xB0 ELITE \xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB"},
        {"one Cyrillic word", in("Файл", "CP866")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detectCyrillicCodePage(c.bytes), std::nullopt) << c.name;
}

} // namespace
} // namespace dresk::test
