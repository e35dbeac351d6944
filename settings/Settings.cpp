#include "settings/Settings.h"

#include "settings/IniText.h"
#include "settings/WholeFile.h"

namespace dresk {

namespace {

bool same(SettingKey a, SettingKey b) {
    return a.section == b.section && a.key == b.key;
}

// Every key dresk reads, in the order the settings are read.
constexpr SettingKey kRead[] = {keys::config,        keys::kelto,    keys::last,
                                keys::preferredEcho, keys::dupguard, keys::descFromFile,
                                keys::descLength,    keys::language, keys::ansi,
                                keys::oem,           keys::diz};

// A length as dresk.ini may hold it: decimal digits and nothing else, within the bound.
std::optional<std::size_t> lengthFrom(std::string_view value) {
    std::size_t length = 0;
    if (value.empty() || value.size() > 4)
        return std::nullopt;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    if (length > kMaxDescriptionLength)
        return std::nullopt;
    return length;
}

} // namespace

Settings Settings::parse(std::string_view text) {
    Settings s;
    for (SettingKey key : kRead)
        s.set(key, iniValue(text, key.section, key.key).value_or(std::string()));
    return s;
}

std::string Settings::get(SettingKey key) const {
    if (same(key, keys::config))
        return configPath;
    if (same(key, keys::kelto))
        return processorPath;
    if (same(key, keys::last))
        return lastDirectory;
    if (same(key, keys::preferredEcho))
        return preferredEcho;
    if (same(key, keys::dupguard))
        return std::string(askBeforeSendingAgain ? kOn : kOff);
    if (same(key, keys::descFromFile))
        return std::string(descriptionsFromFiles ? kOn : kOff);
    if (same(key, keys::language))
        return language;
    if (same(key, keys::descLength))
        return descriptionLength ? std::to_string(*descriptionLength) : std::string();
    if (same(key, keys::ansi))
        return ansiCodePage;
    if (same(key, keys::oem))
        return oemCodePage;
    if (same(key, keys::diz))
        return dizCodePage;
    return {};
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
    else if (same(key, keys::descLength))
        descriptionLength = lengthFrom(value);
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
