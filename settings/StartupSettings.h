#pragma once

#include "settings/Settings.h"

#include <string>

namespace dresk {

// What the program reads once at start: the directory it was started in, which holds its
// settings file and journal, and that settings file as it was then. Paths saved during a run
// take effect at the next start.
struct StartupSettings {
    std::string startDirectory;
    Settings values;

    std::string settingsPath() const { return settingsPathIn(startDirectory); }
    // The journal of sends, beside the settings file.
    std::string journalPath() const;
};

// Reads the settings file of startDirectory, once.
StartupSettings readStartupSettings(const std::string& startDirectory);

} // namespace dresk
