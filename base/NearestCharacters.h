#pragma once

#include <string>
#include <string_view>

namespace dresk {

// The nearest characters for a run of characters that the code page `codePage` lacks (UTF-8
// in, UTF-8 out), for text that must be written into the page whatever it holds. The run is
// given whole: some scripts write a letter by what follows it. The result may still hold
// characters the page lacks; the caller keeps those the page holds and drops the rest.
//
// On POSIX systems ICU writes any script in Latin letters and those in ASCII ("Привет" as
// "Privet", "ß" as "ss", "…" as "...", accents dropped), whatever the page. Windows has no
// such transliterator: there each character gets the page's own nearest one, its "best fit",
// which is coarser (see base/win32/NearestCharacters.cpp).
std::string nearestCharacters(std::string_view lacking, const std::string& codePage);

} // namespace dresk
