#include "base/Paths.h"

#include "base/Platform.h"

namespace dresk {

namespace {

// Windows takes either slash; elsewhere a backslash is a byte of a name like any other.
bool isSeparator(char c) {
    return c == '/' || (platform::kWindows && c == '\\');
}

constexpr char kSeparator = platform::kWindows ? '\\' : '/';

std::size_t lastSeparator(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (isSeparator(path[i - 1]))
            return i - 1;
    return std::string_view::npos;
}

// The length of "C:" at the start of a Windows path, 0 without one.
std::size_t drivePrefix(std::string_view path) {
    const bool letter = path.size() >= 2 && path[1] == ':' &&
                        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return platform::kWindows && letter ? 2 : 0;
}

} // namespace

std::string joinPath(std::string_view dir, std::string_view name) {
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path += dir;
    if (!dir.empty() && !isSeparator(dir.back()) && dir.size() != drivePrefix(dir))
        path += kSeparator;
    path += name;
    return path;
}

std::string_view fileNameOf(std::string_view path) {
    const std::size_t slash = lastSeparator(path);
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string directoryOf(std::string_view path) {
    const std::size_t slash = lastSeparator(path);
    if (slash == std::string_view::npos)
        return ".";
    // The root keeps its slash: "/" for "/x", and on Windows "C:\" for "C:\x".
    const std::size_t root = drivePrefix(path);
    return slash == root ? std::string(path.substr(0, root + 1)) : std::string(path.substr(0, slash));
}

std::string_view fileSuffix(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

bool isAbsolutePath(std::string_view path) {
    // On Windows also "C:\x", "C:/x" and "\\server\share"; a path from the root of the
    // current drive ("\x") names one file too, whatever the current directory.
    const std::size_t root = drivePrefix(path);
    return path.size() > root && isSeparator(path[root]);
}

std::string absolutePath(const std::string& path) {
    if (isAbsolutePath(path))
        return path;
    const std::string cwd = currentDirectory();
    return cwd.empty() ? path : joinPath(cwd, path);
}

} // namespace dresk
