#pragma once

#include "base/Platform.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <string>
#include <string_view>

namespace dresk {

// The core keeps paths as the bytes the file system knows them by: the locale's on POSIX
// systems, UTF-8 on Windows, whose names are UTF-16 (the toolkit would take the "ANSI" code
// page there, which holds no name outside it). A path typed by the user keeps its separators.
inline std::string pathBytes(const QString& path) {
    if constexpr (platform::kWindows)
        return path.toStdString();
    else
        return QFile::encodeName(path).toStdString();
}

// A path the toolkit made (a folder of the tree, the current directory, a dropped file's): on
// Windows the toolkit spells it with "/", which kelto and dresk.ini get as Windows' own "\".
inline std::string nativePathBytes(const QString& path) {
    return pathBytes(QDir::toNativeSeparators(path));
}

inline QString pathText(std::string_view bytes) {
    if constexpr (platform::kWindows)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    else
        return QFile::decodeName(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
}

} // namespace dresk
