#pragma once

#include "browse/FileMask.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace dresk {

// A directory that could not be opened or read to its end. The text of what() is for logs;
// the windows word their own message from path() and error().
class ListingError : public std::runtime_error {
public:
    ListingError(std::string path, int error);
    const std::string& path() const { return path_; }
    int error() const { return error_; } // errno
private:
    std::string path_;
    int error_;
};

// The names, as the file system gives their bytes, of every entry of dir that is not a
// directory (hidden ones included; a symbolic link counts as what it points to, a dangling
// one as a file) and that mask admits, in the order of the file list (see sortNames).
// Throws ListingError when dir cannot be opened or its reading fails midway: half a list
// would look complete.
std::vector<std::string> listDirectory(const std::string& dir, const FileMask& mask);

// Puts names in the order of the file list: by their folded names (NameFolding under the
// current LC_CTYPE) compared character by character, a name before its continuations;
// names that fold alike by their bytes, unsigned ("README" before "readme").
void sortNames(std::vector<std::string>& names);

} // namespace dresk
