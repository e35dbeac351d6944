#include "support/Environment.h"

#include "base/win32/Wide.h"

#include <cstdlib>
#include <system_error>
#include <windows.h>

namespace dresk::test {

// Both copies: the C runtime's, which getenv reads, and the system's, which CreateProcessW
// hands on to a child when it is given no environment of its own. The names and values are
// UTF-8, as every string of the program.
void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
    const std::wstring wideName = win32::widen(name);
    const std::wstring wideValue = value ? win32::widen(*value) : std::wstring();
    const wchar_t* systemValue = value ? wideValue.c_str() : nullptr;
    // Removing a variable that is not there is no failure.
    if (!::SetEnvironmentVariableW(wideName.c_str(), systemValue) && value)
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                "SetEnvironmentVariableW " + name);
    // An empty value removes the C runtime's variable.
    if (const errno_t rc = ::_wputenv_s(wideName.c_str(), wideValue.c_str()); rc != 0)
        throw std::system_error(rc, std::generic_category(), "_wputenv_s " + name);
}

} // namespace dresk::test
