#pragma once

#include <string>
#include <string_view>

namespace dresk::win32 {

// Paths and texts are UTF-8 inside the program; Windows' system calls take UTF-16. These two
// are the only crossing. A byte sequence that is not UTF-8 becomes U+FFFD on the way in, so a
// name that cannot be told exactly never names another file by chance: the call finds nothing.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The error of the last failed Windows call as an errno value, for the code above the layer,
// which reports errno values on both systems.
int errnoFromLastError();
int errnoFromWindowsError(unsigned long error);

} // namespace dresk::win32
