/*
 * Answers all three code set questions from the locale's CODESET. Plain ASCII names and an empty
 * one become UTF-8, which contains ASCII unchanged.
 */
#include "base/SystemLocale.h"

#include <langinfo.h>
#include <string_view>

namespace dresk {

std::string fileNameCodeSet() {
    const char* codeSet = nl_langinfo(CODESET);
    const std::string_view name = codeSet != nullptr ? codeSet : "";
    if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII")
        return "UTF-8";
    return std::string(name);
}

std::string systemAnsiCodeSet() {
    return fileNameCodeSet();
}

std::string systemOemCodeSet() {
    return fileNameCodeSet();
}

} // namespace dresk
