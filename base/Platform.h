#pragma once

#include <string_view>

namespace dresk {

// What differs between the systems dresk runs on, as values the code above can use without
// conditionals of its own.
namespace platform {

#ifdef _WIN32
inline constexpr bool kWindows = true;
// The suffix of a program's file name.
inline constexpr std::string_view kProgramSuffix = ".exe";
#else
inline constexpr bool kWindows = false;
inline constexpr std::string_view kProgramSuffix = "";
#endif

} // namespace platform
} // namespace dresk
