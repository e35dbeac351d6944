// The echo selector and the core's lookup (which dresk-hatch uses) offer the same echoes for
// the same text: the window folds letters with the toolkit, the core without it.
#include "catalogue/EchoLookup.h"
#include "catalogue/LetterCase.h"
#include "ui/echoes/EchoListModel.h"

#include "support/TempDir.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dresk::test {
namespace {

// Code pages of one byte a character that echo names are written in.
const char* const kCodePages[] = {
    "CP1250",     "CP1251",     "CP1252",     "CP1253",     "CP1254",     "CP1257",
    "CP437",      "CP850",      "CP852",      "CP866",      "KOI8-R",     "KOI8-U",
    "ISO-8859-1", "ISO-8859-2", "ISO-8859-5", "ISO-8859-7", "ISO-8859-9", "MACCYRILLIC"};

// Every byte above ASCII as a name of its own, each found by each byte as typed: both sides
// must find the same names, which they do only if they fold the same letters together.
TEST(EchoLookupAgreement, EveryLetterOfEveryCodePageFindsWhatTheSelectorFinds) {
    for (const char* codePage : kCodePages) {
        SCOPED_TRACE(codePage);
        const CodePages pages = CodePages::create(codePage, codePage);
        std::string config;
        std::vector<std::string> letters;
        for (int byte = 0x80; byte < 0x100; ++byte) {
            const std::string letter(1, static_cast<char>(byte));
            if (!pages.ansiToUtf8(letter))
                continue;
            letters.push_back(letter);
            config += "filearea X" + letter + " /srv\n";
        }
        TempDir dir;
        writeFile(dir.file("cfg"), config);
        auto list = std::make_shared<const EchoList>(EchoList::load(dir.file("cfg"), dir.str()));
        EchoListModel model;
        model.setEchoes(std::make_shared<const EchoSearch>(list), pages);
        const EchoLookup lookup(list, pages);
        ASSERT_EQ(static_cast<std::size_t>(model.rowCount()), letters.size());
        std::size_t folded = 0;
        for (const std::string& letter : letters) {
            const QString typed = QString::fromStdString(*pages.ansiToUtf8(letter));
            std::vector<std::size_t> window;
            for (int row : model.rowsContaining(typed))
                window.push_back(static_cast<std::size_t>(row));
            const std::vector<std::size_t> core = lookup.offered(letter);
            EXPECT_EQ(core, window) << "letter " << typed.toStdString();
            folded += core.size() > 1;
        }
        // Letters of a code page with case pair up; a table that folded nothing would agree
        // with a window that folded nothing.
        if (std::string(codePage) != "CP437" && std::string(codePage) != "CP850") {
            EXPECT_GT(folded, 20u);
        }
    }
}

// Beyond one byte a character, the window compares decoded texts with the toolkit's case
// folding; the core folds each character with foldLetterCase. Every character, and the
// exceptions to "the lower case of the upper case" with it (Turkish i, Cherokee).
TEST(EchoLookupAgreement, EveryCharacterFoldsAsTheToolkitFoldsIt) {
    std::vector<char32_t> different;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QList<uint> folded =
            QStringView(QChar::fromUcs4(c)).toString().toCaseFolded().toUcs4();
        if (folded.size() != 1 || foldLetterCase(c) != folded[0])
            different.push_back(c);
    }
    EXPECT_EQ(different, std::vector<char32_t>{});
}

} // namespace
} // namespace dresk::test
