/*
 * Converts through localtime_r into the caller's own storage, avoiding localtime's shared static
 * buffer.
 */
#include "base/LocalTime.h"

#include <time.h>

namespace dresk {

std::optional<std::tm> localTime(std::time_t t) {
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr)
        return std::nullopt;
    return local;
}

} // namespace dresk
