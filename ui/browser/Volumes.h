#pragma once

#include <QString>
#include <QStringList>

namespace dresk {

// Roots of the mounted volumes that hold real file systems, "/" first (on Windows the
// drives, "C:/" and the rest): what stands for the drives of the drive selector.
QStringList volumeRoots();

// The root among roots that holds path (the longest one that is a prefix of it).
QString volumeOf(const QString& path, const QStringList& roots);

// The nearest directory at or above path that exists; empty when none does.
QString nearestExistingDirectory(const QString& path);

} // namespace dresk
