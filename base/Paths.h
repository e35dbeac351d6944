#pragma once

#include <string>
#include <string_view>

namespace dresk {

// Paths are the file system's bytes (UTF-8 on Windows), '/' their separator; on Windows '\'
// too, and the separator joinPath adds there.

// The path of name in dir: one slash between them, none added when dir already ends with one
// (so "/" and "x" give "/x"); an empty dir gives name alone. Bytes pass unchanged.
std::string joinPath(std::string_view dir, std::string_view name);

// The last component of path: what follows its last '/' (the whole path when it has none).
std::string_view fileNameOf(std::string_view path);

// The directory path lies in: what comes before its last '/' ("/" for "/x"), "." when
// there is no '/'.
std::string directoryOf(std::string_view path);

// The part of name after its last dot, empty when there is none ("a.tar.gz" gives "gz",
// ".profile" gives "profile", "trail." and "readme" give nothing).
std::string_view fileSuffix(std::string_view name);

// Whether path names its file from the root rather than from a current directory.
bool isAbsolutePath(std::string_view path);

// The current directory as the file system's bytes; empty when it cannot be told.
std::string currentDirectory();

// path made absolute against the current directory; an absolute path, or one the current
// directory cannot be told for, comes back as it is.
std::string absolutePath(const std::string& path);

} // namespace dresk
