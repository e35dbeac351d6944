// The echo selector finds echoes through the core's lookup, which folds letters without the
// toolkit; what the window shows is the toolkit's text, and what a user expects to find in it
// is what the toolkit would find without regard to case.
#include "text/LetterCase.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>
#include <gtest/gtest.h>

#include <vector>

namespace dresk::test {
namespace {

// Every character folds as the toolkit folds it, the exceptions to "the lower case of the upper
// case" with it (Turkish i, Cherokee).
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
