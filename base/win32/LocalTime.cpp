#include "base/LocalTime.h"

#include <time.h>

namespace dresk {

std::optional<std::tm> localTime(std::time_t t) {
    std::tm local{};
    // The C library's own order: the result first.
    if (::localtime_s(&local, &t) != 0)
        return std::nullopt;
    return local;
}

} // namespace dresk
