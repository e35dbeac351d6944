#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dresk::win32 {

// Windows' numbers of UTF-16, which its conversion calls do not take: the layer reads and
// writes these bytes itself.
inline constexpr unsigned kUtf16LittleEndian = 1200;
inline constexpr unsigned kUtf16BigEndian = 1201;

// The Windows code page a name of dresk.ini stands for. Letter case and hyphens do not count.
// Known are "UTF-8", "UTF-16LE", "UTF-16BE" (the byte order marks of descriptions name
// these), "KOI8-R", "KOI8-U", "ISO-8859-<n>" (and "LATIN1"), "ASCII", and any page
// Windows has as "CP<n>", "IBM<n>" or "WINDOWS-<n>" (CP866, IBM866, CP1251, WINDOWS-1251,
// CP437, CP850, CP852, ...), except the ones that only convert without checks (UTF-7,
// ISO-2022 and the like): conversions here must be able to refuse. Nothing for any other name.
// The pages dresk.ini and the settings offer convert byte for byte as iconv converts them (see
// base/win32/CodePageConverter.cpp for what that takes). Two others do not: iconv writes the
// accented letters of CP1258 and some Hebrew ones of CP1255 as a letter and a combining mark,
// which Windows refuses, and Windows reads 0xCA in CP1255, which iconv leaves undefined.
std::optional<unsigned> codePageNumber(std::string_view name);

// The name dresk.ini uses for a Windows code page, such as "CP1251" for 1251 or "KOI8-R" for
// 20866; nothing for a page codePageNumber knows under no name.
std::optional<std::string> codePageName(unsigned number);

// Whether bytes 0x80 to 0x9F are the C1 control characters in the page, as in ISO 8859. In
// other pages Windows gives those controls for the bytes a page leaves undefined (0x98 in
// 1251), which are no characters at all.
bool controlsAreCharacters(unsigned number);

} // namespace dresk::win32
