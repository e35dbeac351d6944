#include "ui/watch/WatcherService.h"

#include <QDir>
#include <QFile>

namespace dresk {

QString WatcherService::unitName() {
    return QStringLiteral("dresk-hatch-watch.service");
}

std::string WatcherService::serviceProfile() {
    return QFile::encodeName(QDir::homePath() + QStringLiteral("/.config/dresk")).toStdString();
}

} // namespace dresk
