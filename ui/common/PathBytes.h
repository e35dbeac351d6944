#pragma once

#include "base/Platform.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QUtf8StringView>
#include <string>
#include <string_view>

namespace dresk {

// The core keeps paths as the bytes the file system knows them by: the locale's on POSIX
// systems; on Windows, whose names are UTF-16, UTF-8 with Windows' own separator. The toolkit
// would take the "ANSI" code page there, which holds no name outside it. The windows show text.
inline std::string pathBytes(const QString& path) {
    if constexpr (platform::kWindows)
        return QDir::toNativeSeparators(path).toStdString();
    else
        return QFile::encodeName(path).toStdString();
}

inline QString pathText(std::string_view bytes) {
    if constexpr (platform::kWindows)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    else
        return QFile::decodeName(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
}

// Whether the text shown for a path leads back to it: bytes the locale cannot decode do not;
// on Windows, only bytes that are no UTF-8 (a "/" comes back as "\", the same path there).
inline bool survivesText(std::string_view bytes) {
    if constexpr (platform::kWindows)
        return QUtf8StringView(bytes.data(), qsizetype(bytes.size())).isValidUtf8();
    else
        return pathBytes(pathText(bytes)) == bytes;
}

} // namespace dresk
