/*
 * Sets or removes a variable of the test process and throws with the errno of the failed call.
 */
#include "support/Environment.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace dresk::test {

void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
    // An empty string is still a value and leaves the variable set but empty; the 1 overwrites a
    // value already there.
    const int rc = value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    if (rc != 0)
        throw std::system_error(errno, std::generic_category(), "setenv " + name);
}

} // namespace dresk::test
