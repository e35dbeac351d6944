#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dresk {

// One entry of dresk.ini.
struct SettingKey {
    std::string_view section;
    std::string_view key;

    friend bool operator==(SettingKey a, SettingKey b) {
        return a.section == b.section && a.key == b.key;
    }
};

// Every entry dresk reads or writes, named here and nowhere else; what each holds, its
// default and who writes it are in settingsTable().
namespace keys {
inline constexpr SettingKey config{"path", "config"}; // the Olvane configuration
inline constexpr SettingKey kelto{"path", "kelto"};   // the processor
inline constexpr SettingKey last{"path", "last"};     // the directory shown at close
inline constexpr SettingKey preferredEcho{"options", "pref_fecho"};
inline constexpr SettingKey dupguard{"options", "dupguard"}; // "0": send again without asking
inline constexpr SettingKey descFromFile{"options", "descfromfile"}; // "1": own descriptions
inline constexpr SettingKey language{"options", "language"};
inline constexpr SettingKey descLength{"options", "desclen"}; // of a description from a file
inline constexpr SettingKey ansi{"codepages", "ansi"};
inline constexpr SettingKey oem{"codepages", "oem"};
inline constexpr SettingKey diz{"codepages", "diz"};
} // namespace keys

// How the text of an entry is understood.
enum class SettingType {
    Text,   // taken as it stands
    Switch, // on or off: see SettingSpec::defaultValue for which texts mean what
    Length, // decimal digits from 0 to kMaxDescriptionLength; anything else is not set
};

// Who writes an entry: the sysop (in the settings dialog or by hand), or the window as it is
// used (the directory shown, the echo chosen, the switches of the form).
enum class SettingWriter { Sysop, Window };

struct SettingSpec {
    SettingKey key;
    SettingType type;
    // What an absent entry means. A switch is on for "1" when off by default, and off for "0"
    // only when on by default, so that a hand-edited value errs towards the default.
    std::string_view defaultValue;
    SettingWriter writer;
};

// The longest length of a description taken from a file that may be set.
inline constexpr std::size_t kMaxDescriptionLength = 1000;

// The values written for the switches.
inline constexpr std::string_view kOn = "1";
inline constexpr std::string_view kOff = "0";

// dresk.ini as dresk understands it, read in one go. Absent entries give empty texts and
// the switches' defaults.
struct Settings {
    std::string configPath;
    std::string processorPath;
    std::string lastDirectory;
    std::string preferredEcho;
    // Ask before a file goes again into an echo it went to before: anything but "0".
    bool askBeforeSendingAgain = true;
    // Each file of a send gets its own description: "1".
    bool descriptionsFromFiles = false;
    // The longest description taken from a file, in characters; 0: no limit. Nothing when
    // not set, or set to anything but a number from 0 to kMaxDescriptionLength: the
    // description's own default then holds.
    std::optional<std::size_t> descriptionLength;
    std::string language;
    // Code page names (iconv's): of texts, of paths for the processor, and of the
    // descriptions files carry; empty means the locale's, and for diz the "OEM" one.
    std::string ansiCodePage;
    std::string oemCodePage;
    std::string dizCodePage;

    // The settings a text of dresk.ini holds.
    static Settings parse(std::string_view iniText);

    // Takes value as the text stored under key, as parse would have read it.
    void set(SettingKey key, std::string_view value);
    // The text under key that gives what these settings hold (a switch as kOn or kOff).
    std::string get(SettingKey key) const;
};

// Every entry of dresk.ini, in the order it is read: the one list of keys.
std::span<const SettingSpec> settingsTable();
// The entry of key; null for a key dresk does not know.
const SettingSpec* settingSpec(SettingKey key);

// The settings file of a start directory: the directory followed by "/dresk.ini".
std::string settingsPathIn(const std::string& startDirectory);

} // namespace dresk
