#pragma once

#include <string>

namespace dresk {

// The code sets the system itself keeps texts in, named as dresk.ini names code pages.

// The code set of file and directory names inside the program. On POSIX systems it is the
// locale's, except that a plain ASCII locale counts as UTF-8: Qt decodes file names as UTF-8
// then, and names Qt shows must be the names that reach the processor. On Windows it is
// UTF-8, which the layer turns into the system's UTF-16 at each call.
std::string fileNameCodeSet();

// The code pages texts are in when dresk.ini names none or one that is unknown: Windows' "ANSI"
// and "OEM" pages (such as CP1251 and CP866). POSIX systems have no such pages; there both
// are the locale's code set, as fileNameCodeSet says it.
std::string systemAnsiCodeSet();
std::string systemOemCodeSet();

} // namespace dresk
