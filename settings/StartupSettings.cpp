#include "settings/StartupSettings.h"

#include "settings/SettingsFile.h"

namespace dresk {

StartupRead readStartupSettings(const std::string& startDirectory) {
    const auto file = SettingsFile::inDirectory(startDirectory);
    StartupRead read;
    read.settings.startDirectory = startDirectory;
    read.settings.configPath = file.read("path", "config");
    read.settings.processorPath = file.read("path", "kelto");
    read.rememberedDirectory = file.read("path", "last");
    read.settings.preferredEcho = file.read("options", "pref_fecho");
    read.settings.ansiCodePage = file.read("codepages", "ansi");
    read.settings.oemCodePage = file.read("codepages", "oem");
    read.settings.dizCodePage = file.read("codepages", "diz");
    return read;
}

} // namespace dresk
