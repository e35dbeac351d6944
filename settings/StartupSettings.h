#pragma once

#include <string>

namespace dresk {

// What the program reads from dresk.ini once at start; it is only read afterwards, so that
// paths saved during a run take effect at the next start.
struct StartupSettings {
    std::string startDirectory;
    std::string configPath;
    std::string processorPath;
    std::string preferredEcho;
    // Code page names for the "ANSI" texts (settings, descriptions, echo names) and for the
    // "OEM" file paths handed to the processor; empty means the locale's code set.
    std::string ansiCodePage;
    std::string oemCodePage;
    // The code page of the descriptions files carry (FILE_ID.DIZ and the like); empty means
    // the "OEM" one.
    std::string dizCodePage;
};

// The settings as read at start, with the directory remembered from the last run, which
// is used once to restore the file browser and not kept.
struct StartupRead {
    StartupSettings settings;
    std::string rememberedDirectory;
};

// Reads path/config, path/kelto, path/last and options/pref_fecho (in that order), then
// the code page names, from the settings file of startDirectory.
StartupRead readStartupSettings(const std::string& startDirectory);

} // namespace dresk
