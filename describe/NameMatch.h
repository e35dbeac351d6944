#pragma once

#include <string_view>

namespace dresk {

// File names as DOS programs compare them: ASCII letters without regard to case, every
// other byte as it is.
inline bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') {
            x = static_cast<char>(x - 'a' + 'A');
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<char>(y - 'a' + 'A');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

enum class DescriptionEntry { None, FileIdDiz, DescSdi };

// FILE_ID.DIZ or DESC.SDI at an archive's root: "./" and "/" in front are no folder, a
// slash or backslash anywhere else is.
inline DescriptionEntry rootDescriptionEntry(std::string_view path) {
    for (;;) {
        if (path.starts_with("./")) {
            path.remove_prefix(2);
        } else if (path.starts_with("/")) {
            path.remove_prefix(1);
        } else {
            break;
        }
    }
    if (path.find_first_of("/\\") != std::string_view::npos) {
        return DescriptionEntry::None;
    }
    if (sameNameIgnoringCase(path, "FILE_ID.DIZ")) {
        return DescriptionEntry::FileIdDiz;
    }
    if (sameNameIgnoringCase(path, "DESC.SDI")) {
        return DescriptionEntry::DescSdi;
    }
    return DescriptionEntry::None;
}

} // namespace dresk
