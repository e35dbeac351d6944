#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dresk {

// The code page of a text that came from a DOS or Windows upload in a Cyrillic code page, as a
// detector made for the job tells it: "CP866", "CP1251" or "KOI8-R". Nothing when the detector
// is unsure or names another code page, and nothing unless the text, read in the page found,
// holds words of Cyrillic letters: accented Latin letters and the frames of art, which share
// their bytes with Cyrillic letters in these pages, must never be taken for them.
std::optional<std::string> detectCyrillicCodePage(std::string_view bytes);

} // namespace dresk
