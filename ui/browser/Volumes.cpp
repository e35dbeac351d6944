#include "ui/browser/Volumes.h"

#include "base/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace dresk {

QStringList volumeRoots() {
    // Windows' drives are its letters, "C:/" and the rest; there is no one root above them.
    if (platform::kWindows) {
        QStringList drives;
        for (const QFileInfo& drive : QDir::drives())
            drives << drive.absoluteFilePath();
        return drives;
    }
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        // Real file systems live on a device; proc, sysfs, cgroups and the like do not.
        // Package images (squashfs) and files bound into place are no places for files
        // to hatch either.
        if (!volume.device().startsWith("/dev/") || volume.fileSystemType() == "squashfs")
            continue;
        const QString root = volume.rootPath();
        if (!QFileInfo(root).isDir())
            continue;
        if (!roots.contains(root))
            roots << root;
    }
    return roots;
}

QString volumeOf(const QString& path, const QStringList& roots) {
    QString best = QStringLiteral("/");
    // A path on Windows lies on its drive, listed or not.
    if (platform::kWindows && path.size() >= 2 && path[1] == QLatin1Char(':'))
        best = path.left(2) + QLatin1Char('/');
    for (const QString& root : roots) {
        const bool holds =
            path == root || path.startsWith(root.endsWith('/') ? root : root + QLatin1Char('/'));
        if (holds && root.size() > best.size())
            best = root;
    }
    return best;
}

QString nearestExistingDirectory(const QString& path) {
    QString dir = QDir::cleanPath(path);
    while (!dir.isEmpty()) {
        if (QFileInfo(dir).isDir())
            return dir;
        if (QDir(dir).isRoot()) // "/", or a drive's "C:/"
            break;
        const qsizetype slash = dir.lastIndexOf('/');
        // The parent of "C:/x" is "C:/", which keeps its slash as "/" does.
        dir = slash <= 0 ? QStringLiteral("/") : QFileInfo(dir).path();
    }
    return {};
}

} // namespace dresk
