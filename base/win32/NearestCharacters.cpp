#include "base/NearestCharacters.h"

#include "base/win32/CodePageNames.h"
#include "base/win32/Wide.h"

#include <windows.h>

namespace dresk {

namespace {

bool isPrintableAscii(std::wstring_view text) {
    for (wchar_t c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

bool isLetters(std::wstring_view text) {
    for (wchar_t c : text) {
        WORD type = 0;
        if (!::GetStringTypeW(CT_CTYPE1, &c, 1, &type) || !(type & C1_ALPHA))
            return false;
    }
    return true;
}

} // namespace

// Each character gets the page's best fit, as WideCharToMultiByte writes it without
// WC_NO_BEST_FIT_CHARS, and one without a best fit (the default character comes out) is
// dropped. A best fit is taken when it is ASCII, or a letter for a letter: the tables also
// put letters for box drawing ("╔" as "г" in 1251), which would change the text's words.
//
// Where this differs from ICU's transliteration on POSIX systems: letters of a script the page
// lacks have no best fit and are dropped ("Привет" in CP1252 is left out, not "Privet"); "ß"
// has none outside the Latin pages that hold it (dropped, not "ss"); "…" becomes one sign, not
// three dots; and box drawing may become "+", "-", "=" or "|" where ICU drops it.
std::string nearestCharacters(std::string_view lacking, const std::string& codePage) {
    const std::optional<unsigned> page = win32::codePageNumber(codePage);
    if (!page)
        return std::string();
    if (*page == CP_UTF8 || *page == win32::kUtf16LittleEndian || *page == win32::kUtf16BigEndian)
        return std::string(lacking); // these hold every character
    const std::wstring wide = win32::widen(lacking);
    std::wstring nearest;
    for (std::size_t i = 0; i < wide.size();) {
        const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() &&
                          wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
        const std::wstring_view character(wide.data() + i, pair ? 2 : 1);
        i += character.size();
        char bytes[8];
        BOOL usedDefault = FALSE;
        const int written =
            ::WideCharToMultiByte(*page, 0, character.data(), static_cast<int>(character.size()),
                                  bytes, sizeof bytes, nullptr, &usedDefault);
        if (written <= 0 || usedDefault)
            continue;
        wchar_t back[8];
        const int read = ::MultiByteToWideChar(*page, 0, bytes, written, back, 8);
        if (read <= 0)
            continue;
        const std::wstring_view standIn(back, static_cast<std::size_t>(read));
        if (isPrintableAscii(standIn) || (isLetters(character) && isLetters(standIn)))
            nearest.append(standIn);
    }
    return win32::narrow(nearest);
}

} // namespace dresk
