#pragma once

#include "base/Ascii.h"

#include <string_view>

namespace dresk {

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
    if (equalsIgnoringAsciiCase(path, "FILE_ID.DIZ")) {
        return DescriptionEntry::FileIdDiz;
    }
    if (equalsIgnoringAsciiCase(path, "DESC.SDI")) {
        return DescriptionEntry::DescSdi;
    }
    return DescriptionEntry::None;
}

} // namespace dresk
