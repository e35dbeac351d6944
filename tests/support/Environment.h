#pragma once

#include <optional>
#include <string>

namespace dresk::test {

// Sets (with a value) or removes (without) one variable of this process's environment, which
// the programs it starts from then on inherit. Throws std::system_error when it is refused.
void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value);

} // namespace dresk::test
