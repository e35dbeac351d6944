#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

namespace dresk {

// The core keeps paths as the bytes the file system knows them by; the windows show text.
inline std::string pathBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

inline QString pathText(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

} // namespace dresk
