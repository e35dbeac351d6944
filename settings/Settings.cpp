#include "settings/Settings.h"

#include "settings/IniText.h"
#include "settings/WholeFile.h"

namespace dresk {

namespace {

bool same(SettingKey a, SettingKey b) {
    return a.section == b.section && a.key == b.key;
}

// Every key dresk reads, in the order the settings are read.
constexpr SettingKey kRead[] = {
    keys::config,       keys::kelto,    keys::last, keys::preferredEcho, keys::dupguard,
    keys::descFromFile, keys::language, keys::ansi, keys::oem,           keys::diz};

} // namespace

Settings Settings::parse(std::string_view text) {
    Settings s;
    for (SettingKey key : kRead)
        s.set(key, iniValue(text, key.section, key.key).value_or(std::string()));
    return s;
}

void Settings::set(SettingKey key, std::string_view value) {
    if (same(key, keys::config))
        configPath = value;
    else if (same(key, keys::kelto))
        processorPath = value;
    else if (same(key, keys::last))
        lastDirectory = value;
    else if (same(key, keys::preferredEcho))
        preferredEcho = value;
    else if (same(key, keys::dupguard))
        askBeforeSendingAgain = value != kOff;
    else if (same(key, keys::descFromFile))
        descriptionsFromFiles = value == kOn;
    else if (same(key, keys::language))
        language = value;
    else if (same(key, keys::ansi))
        ansiCodePage = value;
    else if (same(key, keys::oem))
        oemCodePage = value;
    else if (same(key, keys::diz))
        dizCodePage = value;
}

SettingsRead readSettings(const std::string& path) {
    const WholeFileRead file = readWholeFile(path);
    SettingsRead read;
    read.missing = file.status == WholeFileRead::Status::Missing;
    read.failed = file.status == WholeFileRead::Status::Failed;
    read.error = file.error;
    if (file.status == WholeFileRead::Status::Read)
        read.settings = Settings::parse(file.text);
    return read;
}

std::string settingsPathIn(const std::string& startDirectory) {
    return startDirectory + "/dresk.ini";
}

} // namespace dresk
