/*
 * Fixes the unit's name and the profile's path, which is built from the home directory at each
 * call.
 */
#include "ui/watch/WatcherService.h"

#include "ui/common/PathBytes.h"

#include <QDir>

namespace dresk {

QString WatcherService::unitName() {
    return QStringLiteral("dresk-hatch-watch.service");
}

std::string WatcherService::serviceProfile() {
    return nativePathBytes(QDir::homePath() + QStringLiteral("/.config/dresk"));
}

} // namespace dresk
