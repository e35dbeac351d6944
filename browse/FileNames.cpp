#include "browse/FileNames.h"

namespace dresk {

std::string joinPath(std::string_view dir, std::string_view name) {
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path += dir;
    if (!dir.empty() && dir.back() != '/')
        path += '/';
    path += name;
    return path;
}

std::string_view fileSuffix(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

} // namespace dresk
