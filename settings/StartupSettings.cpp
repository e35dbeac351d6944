#include "settings/StartupSettings.h"

#include "base/Paths.h"

namespace dresk {

std::string StartupSettings::journalPath() const {
    return joinPath(startDirectory, "dresk.log");
}

StartupSettings readStartupSettings(const std::string& startDirectory) {
    return StartupSettings{startDirectory, readSettings(settingsPathIn(startDirectory)).settings};
}

} // namespace dresk
