#pragma once

#include <string>

namespace dresk::test {

// "Привет" in the code pages the tests use, written out so that expectations do not come
// from the converter under test; and a character the Russian code pages lack.
inline const std::string kPrivetUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
inline const std::string kPrivetCp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
inline const std::string kPrivetCp866 = "\x8F\xE0\xA8\xA2\xA5\xE2";
inline const std::string kEuroUtf8 = "\xE2\x82\xAC";

} // namespace dresk::test
