#pragma once

#include "settings/Settings.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dresk {

// What a refused write of the settings file at path says: "Unable to write to <path>".
std::string settingsWriteErrorText(const std::string& path);

// One INI file read and written entry by entry, the way the classic private-profile
// functions do it (see IniText.h): nothing is cached, every read parses the file as it is
// on disk now and every write replaces the file atomically, leaving all other bytes as
// they were. In a folder that takes no new files, a writable file is written over in place.
class SettingsFile {
public:
    explicit SettingsFile(std::string path) : path_(std::move(path)) {}

    // The settings file of a start directory: the directory text followed by "/dresk.ini".
    static SettingsFile inDirectory(const std::string& startDirectory) {
        return SettingsFile(settingsPathIn(startDirectory));
    }

    const std::string& path() const { return path_; }

    // The stored value, or fallback when the file, the section or the key is missing, or
    // the file cannot be read whole.
    std::string read(const std::string& section, const std::string& key,
                     const std::string& fallback = {}) const;

    // Stores one entry at once, so that read gives back exactly value. False, leaving the
    // file as it was, when the file cannot be read whole or written, or the entry could not
    // be read back (a line break in it, see withIniValue).
    [[nodiscard]] bool write(std::string_view section, std::string_view key,
                             std::string_view value);
    [[nodiscard]] bool write(SettingKey key, std::string_view value) {
        return write(key.section, key.key, value);
    }

    // Stores these entries as the whole of section at once (see withIniSection): its other
    // keys go. False, leaving the file as it was, as for write.
    [[nodiscard]] bool
    writeSection(std::string_view section,
                 const std::vector<std::pair<std::string, std::string>>& entries);

    // Removes the whole section at once (see withoutIniSection); true too when there is no
    // such section. False, leaving the file as it was, when it cannot be read whole or written.
    [[nodiscard]] bool removeSection(std::string_view section);

private:
    // Replaces the file with what change makes of its text, at once; change gives nothing to
    // refuse the write. With leaveUnchanged, a text that change keeps as it was is not written.
    bool replace(const std::function<std::optional<std::string>(const std::string&)>& change,
                 bool leaveUnchanged = false);

    std::string path_;
};

} // namespace dresk
