#pragma once

#include <ctime>
#include <optional>

namespace dresk {

// The broken-down local time of t in the system's time zone, without the shared buffer of
// std::localtime, so that any thread may ask; nothing when the system cannot tell it.
std::optional<std::tm> localTime(std::time_t t);

} // namespace dresk
