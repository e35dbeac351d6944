#pragma once

#include <optional>
#include <string_view>

namespace dresk {

// The languages the windows speak. Russian is the program's own: its texts are written in
// it, and it needs no translation.
enum class Language { Russian, English };

// The language a value of [options] language= in dresk.ini names: "ru" or "en", in any case
// and with blanks around it; nothing for any other value, the empty one included.
std::optional<Language> languageNamed(std::string_view value);

} // namespace dresk
