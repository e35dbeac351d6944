/*
 * Translates code page names into Windows' page numbers and back. A name is squeezed to one
 * spelling and looked up, first among the fixed names, then as an ISO 8859 part, then as a prefix
 * with a number. What comes out must pass the check for refusing conversions and be a page Windows
 * has, UTF-16 excepted. The way back composes a name and keeps it only if the way forward gives
 * the same number, so both directions agree.
 */
#include "base/win32/CodePageNames.h"

#include <initializer_list>
#include <windows.h>

namespace dresk::win32 {

namespace {

constexpr unsigned kAscii = 20127;
constexpr unsigned kKoi8R = 20866;
constexpr unsigned kKoi8U = 21866;
constexpr unsigned kIso8859 = 28590; // plus the part number: 28591 is ISO-8859-1

// Upper case without hyphens, the form names are compared in.
std::string squeezed(std::string_view name) {
    std::string out;
    for (char c : name) {
        // "iso-8859-1" becomes "ISO88591" and "Windows-1251" becomes "WINDOWS1251", which is why
        // the prefixes in lookUp hold no hyphens.
        if (c == '-')
            continue;
        out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

// The whole rest after the prefix must be one to five digits: "CP1251" with "CP" gives 1251, while
// "CP" alone and "CP12A" give nothing. The limit keeps the number at 99999 or less, so it cannot
// overflow.
std::optional<unsigned> numberAfter(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() == prefix.size() ||
        name.size() > prefix.size() + 5)
        return std::nullopt;
    unsigned number = 0;
    for (char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    return number;
}

// Pages that MultiByteToWideChar and WideCharToMultiByte convert only with flags 0: they
// cannot say that a character has no place, so they would guess.
bool convertsWithoutChecks(unsigned number) {
    return number == 42 || number == 1200 || number == 1201 || number == 12000 || number == 12001 ||
           number == 65000 || (number >= 50220 && number <= 50229) || number == 52936 ||
           number == 54936 || (number >= 57002 && number <= 57011);
}

std::optional<unsigned> lookUp(std::string_view name) {
    if (name == "UTF8")
        return CP_UTF8;
    if (name == "UTF16LE")
        return kUtf16LittleEndian;
    if (name == "UTF16BE")
        return kUtf16BigEndian;
    if (name == "KOI8R")
        return kKoi8R;
    if (name == "KOI8U")
        return kKoi8U;
    if (name == "ASCII" || name == "USASCII")
        return kAscii;
    if (name == "LATIN1")
        return kIso8859 + 1;
    if (const auto part = numberAfter(name, "ISO8859")) {
        // ISO 8859 has no part 12. Part 5 gives 28595.
        if (*part >= 1 && *part <= 15 && *part != 12)
            return kIso8859 + *part;
        return std::nullopt;
    }
    for (std::string_view prefix : {"CP", "IBM", "WINDOWS"})
        if (const auto number = numberAfter(name, prefix))
            return number;
    return std::nullopt;
}

} // namespace

std::optional<unsigned> codePageNumber(std::string_view name) {
    const std::optional<unsigned> number = lookUp(squeezed(name));
    // UTF-16 leaves before the next check, which would refuse 1200 and 1201.
    if (number == kUtf16LittleEndian || number == kUtf16BigEndian)
        return number;
    if (!number || convertsWithoutChecks(*number) || !::IsValidCodePage(*number))
        return std::nullopt;
    return number;
}

std::optional<std::string> codePageName(unsigned number) {
    std::string name;
    if (number == CP_UTF8)
        name = "UTF-8";
    else if (number == kUtf16LittleEndian)
        name = "UTF-16LE";
    else if (number == kUtf16BigEndian)
        name = "UTF-16BE";
    else if (number == kKoi8R)
        name = "KOI8-R";
    else if (number == kKoi8U)
        name = "KOI8-U";
    else if (number == kAscii)
        name = "ASCII";
    else if (number > kIso8859 && number <= kIso8859 + 15)
        name = "ISO-8859-" + std::to_string(number - kIso8859);
    else
        name = "CP" + std::to_string(number);
    // An empty result equals no number, so a composed name that is refused is dropped here: 65000
    // becomes "CP65000", which codePageNumber rejects.
    if (codePageNumber(name) != number)
        return std::nullopt;
    return name;
}

bool controlsAreCharacters(unsigned number) {
    return number == CP_UTF8 || number == kUtf16LittleEndian || number == kUtf16BigEndian ||
           (number > kIso8859 && number <= kIso8859 + 15);
}

} // namespace dresk::win32
