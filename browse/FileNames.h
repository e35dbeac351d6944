#pragma once

#include <string>
#include <string_view>

namespace dresk {

// The path of name in dir: one slash between them, none added when dir already ends with one
// (so "/" and "x" give "/x"); an empty dir gives name alone. Bytes pass unchanged.
std::string joinPath(std::string_view dir, std::string_view name);

// The part of name after its last dot, empty when there is none ("a.tar.gz" gives "gz",
// ".profile" gives "profile", "trail." and "readme" give nothing).
std::string_view fileSuffix(std::string_view name);

} // namespace dresk
