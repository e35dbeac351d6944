#include "ui/browser/Volumes.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace dresk {

QStringList volumeRoots() {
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
        if (dir == QLatin1String("/"))
            break;
        const qsizetype slash = dir.lastIndexOf('/');
        dir = slash <= 0 ? QStringLiteral("/") : dir.left(slash);
    }
    return {};
}

} // namespace dresk
