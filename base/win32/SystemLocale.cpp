#include "base/SystemLocale.h"

#include "base/win32/CodePageNames.h"

#include <windows.h>

namespace dresk {

std::string fileNameCodeSet() {
    return "UTF-8";
}

// A system page that is no code page dresk converts (none is among those Windows sets for a
// language) falls back on UTF-8, which holds every text.
std::string systemAnsiCodeSet() {
    return win32::codePageName(::GetACP()).value_or("UTF-8");
}

std::string systemOemCodeSet() {
    return win32::codePageName(::GetOEMCP()).value_or("UTF-8");
}

} // namespace dresk
