/*
 * Maps the text of an INI file to the fields of Settings and back through one table, which pairs
 * each entry's description with a pointer to the member that holds it. Parsing runs over that
 * table and hands each value read to set, while get and set find their row by key and convert by
 * the member's type. A new setting of an existing type therefore needs just a row here besides its
 * key and its field.
 */
#include "settings/Settings.h"

#include "settings/IniText.h"

#include "base/Paths.h"

#include <array>
#include <iterator>
#include <type_traits>
#include <variant>

namespace dresk {

namespace {

// A length as dresk.ini may hold it: decimal digits and nothing else, within the bound.
std::optional<std::size_t> lengthFrom(std::string_view value) {
    std::size_t length = 0;
    // Four digits at most keep the arithmetic below far from overflow; leading zeros count too, so
    // "0080" gives 80 and "00080" gives nothing.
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

// Where Settings keeps each entry, of the entry's type.
using Member =
    std::variant<std::string Settings::*, bool Settings::*, std::optional<std::size_t> Settings::*>;

struct Entry {
    SettingSpec spec;
    Member member;
};

// The member's type picks the conversion in get and set, which never look at the SettingType
// beside it, so the two must agree in each row.
const Entry kEntries[] = {
    {{keys::config, SettingType::Text, "", SettingWriter::Sysop}, &Settings::configPath},
    {{keys::kelto, SettingType::Text, "", SettingWriter::Sysop}, &Settings::processorPath},
    {{keys::last, SettingType::Text, "", SettingWriter::Window}, &Settings::lastDirectory},
    {{keys::preferredEcho, SettingType::Text, "", SettingWriter::Window}, &Settings::preferredEcho},
    {{keys::dupguard, SettingType::Switch, kOn, SettingWriter::Sysop},
     &Settings::askBeforeSendingAgain},
    {{keys::descFromFile, SettingType::Switch, kOff, SettingWriter::Sysop},
     &Settings::descriptionsFromFiles},
    {{keys::descLength, SettingType::Length, "", SettingWriter::Sysop},
     &Settings::descriptionLength},
    {{keys::language, SettingType::Text, "", SettingWriter::Sysop}, &Settings::language},
    {{keys::ansi, SettingType::Text, "", SettingWriter::Sysop}, &Settings::ansiCodePage},
    {{keys::oem, SettingType::Text, "", SettingWriter::Sysop}, &Settings::oemCodePage},
    {{keys::diz, SettingType::Text, "", SettingWriter::Sysop}, &Settings::dizCodePage},
};

// Must stay below kEntries: objects in one source file are initialized in the order they are
// defined, and this copies from that table. Its static storage keeps the span from settingsTable
// valid.
const std::array<SettingSpec, std::size(kEntries)> kSpecs = [] {
    std::array<SettingSpec, std::size(kEntries)> specs{};
    for (std::size_t i = 0; i < specs.size(); ++i)
        specs[i] = kEntries[i].spec;
    return specs;
}();

const Entry* entryOf(SettingKey key) {
    for (const Entry& entry : kEntries)
        if (entry.spec.key == key)
            return &entry;
    return nullptr;
}

} // namespace

std::span<const SettingSpec> settingsTable() {
    return kSpecs;
}

const SettingSpec* settingSpec(SettingKey key) {
    const Entry* entry = entryOf(key);
    return entry != nullptr ? &entry->spec : nullptr;
}

// A missing entry is set as an empty string, the same as one left empty: texts become empty, a
// length becomes unset and a switch takes its default.
Settings Settings::parse(std::string_view text) {
    Settings s;
    for (const Entry& entry : kEntries)
        s.set(entry.spec.key,
              iniValue(text, entry.spec.key.section, entry.spec.key.key).value_or(std::string()));
    return s;
}

// An unset length comes out as an empty string, which set turns back into unset, whereas a length
// of 0 comes out as "0". An unknown key also gives an empty string.
std::string Settings::get(SettingKey key) const {
    const Entry* entry = entryOf(key);
    if (entry == nullptr)
        return {};
    return std::visit(
        [&](auto member) -> std::string {
            const auto& value = this->*member;
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, bool>)
                return std::string(value ? kOn : kOff);
            else if constexpr (std::is_same_v<Value, std::string>)
                return value;
            else
                return value ? std::to_string(*value) : std::string();
        },
        entry->member);
}

void Settings::set(SettingKey key, std::string_view value) {
    const Entry* entry = entryOf(key);
    if (entry == nullptr)
        return;
    const std::string_view byDefault = entry->spec.defaultValue;
    std::visit(
        [&](auto member) {
            auto& target = this->*member;
            using Value = std::decay_t<decltype(target)>;
            // Only the exact opposite word moves a switch off its default: "maybe" leaves dupguard
            // on and descFromFile off.
            if constexpr (std::is_same_v<Value, bool>)
                target = byDefault == kOn ? value != kOff : value == kOn;
            else if constexpr (std::is_same_v<Value, std::string>)
                target = value;
            else
                target = lengthFrom(value);
        },
        entry->member);
}

std::string settingsPathIn(const std::string& startDirectory) {
    return joinPath(startDirectory, "dresk.ini");
}

} // namespace dresk
