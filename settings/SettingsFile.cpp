#include "settings/SettingsFile.h"

#include "base/FileSystem.h"
#include "base/WholeFile.h"
#include "settings/IniText.h"

namespace dresk {

namespace {

// The file that a write must replace: a symlinked settings file is written through to
// its target, so that the link stays a link.
std::string resolveTarget(const std::string& path) {
    return linkTarget(path).value_or(path);
}

} // namespace

std::string settingsWriteErrorText(const std::string& path) {
    return "Unable to write to " + path;
}

std::string SettingsFile::read(const std::string& section, const std::string& key,
                               const std::string& fallback) const {
    const auto file = readWholeFile(path_);
    if (file.status != WholeFileRead::Status::Read)
        return fallback;
    return iniValue(file.text, section, key).value_or(fallback);
}

bool SettingsFile::write(std::string_view section, std::string_view key, std::string_view value) {
    return replace(
        [&](const std::string& text) { return withIniValue(text, section, key, value); });
}

bool SettingsFile::writeSection(std::string_view section,
                                const std::vector<std::pair<std::string, std::string>>& entries) {
    return replace([&](const std::string& text) { return withIniSection(text, section, entries); });
}

bool SettingsFile::removeSection(std::string_view section) {
    // Removing what is not there touches nothing, and makes no file where there was none.
    return replace(
        [&](const std::string& text) -> std::optional<std::string> {
            return withoutIniSection(text, section);
        },
        true);
}

bool SettingsFile::replace(
    const std::function<std::optional<std::string>(const std::string&)>& change,
    bool leaveUnchanged) {
    const std::string target = resolveTarget(path_);
    const auto file = readWholeFile(target);
    if (file.status == WholeFileRead::Status::Failed)
        return false;
    const bool exists = file.status == WholeFileRead::Status::Read;
    // A read-only settings file stays as it is, although a rename could replace it.
    if (exists && !isWritable(target))
        return false;

    const auto text = change(file.text);
    if (!text)
        return false;
    if (*text == file.text && leaveUnchanged)
        return true;

    const auto mode = exists ? std::optional<unsigned>(file.mode) : std::nullopt;
    switch (replaceWholeFile(target, *text, mode)) {
    case Replacement::Done:
        return true;
    case Replacement::DirectoryRefuses:
        // As the classic functions do: a writable file in a folder that takes no new files
        // is written over in place.
        return exists && rewriteWholeFile(target, *text, file.text);
    case Replacement::Failed:
        break;
    }
    return false;
}

} // namespace dresk
