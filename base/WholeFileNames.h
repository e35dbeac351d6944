#pragma once

#include <optional>
#include <string>
#include <string_view>

// The names of the temporary files that replaceWholeFile stages beside a target, on both
// systems: ".<name of target>.<writer's pid>.<six letters or digits>".
namespace dresk::wholefile {

inline constexpr int kNameAttempts = 100;

// A new name for one of base's temporary files, written by this process.
std::string temporaryName(std::string_view base);

// The writer's pid in the name of one of base's temporary files, or nothing when the name is
// not such a file's.
std::optional<long> writerOf(std::string_view name, std::string_view base);

} // namespace dresk::wholefile
