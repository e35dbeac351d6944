#include "watch/WatchRules.h"

#include "base/Ascii.h"
#include "base/FileSystem.h"
#include "base/Paths.h"
#include "base/Platform.h"
#include "browse/DirectoryListing.h"
#include "browse/FileMask.h"
#include "settings/IniText.h"
#include "text/Utf8.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

namespace dresk {

namespace {

constexpr std::string_view kKnownKeys[] = {"dir",     "mask",   "echo",   "desc",
                                           "owndesc", "delete", "settle", "retry"};

// A whole number of seconds from 0 to max, as written; nothing for anything else.
std::optional<std::chrono::seconds> secondsOf(std::string_view text, std::chrono::seconds max) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end || value < 0 || value > max.count())
        return std::nullopt;
    return std::chrono::seconds(value);
}

class RuleReader {
public:
    RuleReader(std::string_view text, std::string section, std::vector<std::string>& problems,
               std::vector<std::string>* keys = nullptr)
        : text_(text), section_(std::move(section)), problems_(problems), keys_(keys) {}

    std::optional<std::string> value(std::string_view key) const {
        return iniValue(text_, section_, key);
    }
    void refuse(std::string_view key, const std::string& why) {
        std::string message = "[" + section_ + "] " + std::string(key);
        if (const auto written = value(key))
            message += "=" + *written;
        problems_.push_back(message + ": " + why);
        if (keys_ != nullptr)
            keys_->emplace_back(key);
        ok_ = false;
    }
    // "0" or "1"; anything else is refused. Absent: false.
    bool flag(std::string_view key) {
        const auto text = value(key);
        if (!text || *text == "0")
            return false;
        if (*text == "1")
            return true;
        refuse(key, "must be 0 or 1");
        return false;
    }
    bool ok() const { return ok_; }

private:
    std::string_view text_;
    std::string section_;
    std::vector<std::string>& problems_;
    std::vector<std::string>* keys_;
    bool ok_ = true;
};

// Why the folder cannot be watched, or nothing: it must be a directory that can be listed.
std::optional<std::string> unreadableFolder(const std::string& directory) {
    const DirectoryReader reader(directory);
    if (const int error = reader.error(); error != 0)
        return error == ENOTDIR ? std::string("is not a folder")
                                : std::string(std::strerror(error));
    return std::nullopt;
}

// A section of watched folder: "watch." in any letter case, and what follows it.
bool isWatchSection(std::string_view section) {
    return section.size() >= kWatchSectionPrefix.size() &&
           equalsIgnoringAsciiCase(section.substr(0, kWatchSectionPrefix.size()),
                                   kWatchSectionPrefix);
}

// A misspelt key is refused rather than ignored: a rule that silently lost "delete=1" or
// "settle=600" would send what its sysop did not mean to.
void refuseUnknownKeys(RuleReader& reader, std::string_view iniText, const std::string& section) {
    for (const std::string& key : iniKeys(iniText, section)) {
        bool known = false;
        for (const std::string_view k : kKnownKeys)
            known = known || equalsIgnoringAsciiCase(key, k);
        if (!known)
            reader.refuse(key, "is not a setting of a watched folder (dir, mask, echo, "
                               "desc, owndesc, delete, settle, retry)");
    }
}

// The rule's folder, absolute and spelt one way, so that one folder named twice is seen for
// what it is; folders holds the name and folder of every rule read before.
void readFolder(RuleReader& reader, WatchRule& rule, const std::string& profileDirectory,
                std::vector<std::pair<std::string, std::string>>& folders) {
    const std::string dir = reader.value("dir").value_or("");
    if (dir.empty()) {
        reader.refuse("dir", "the folder to watch is missing");
        return;
    }
    rule.directory = watchedFolder(dir, profileDirectory);
    if (const auto why = unreadableFolder(rule.directory))
        reader.refuse("dir", "the folder " + rule.directory + " cannot be read: " + *why);
    for (const auto& [other, directory] : folders)
        if (directory == rule.directory)
            reader.refuse("dir", "[watch." + other + "] watches this folder already");
    folders.emplace_back(rule.name, rule.directory);
}

// The echo as the configuration spells it: dresk.ini is UTF-8, the echo names are "ANSI".
void readEcho(RuleReader& reader, WatchRule& rule, const EchoLookup& echoes,
              const CodePages& pages) {
    const std::string echo = reader.value("echo").value_or("");
    if (echo.empty()) {
        reader.refuse("echo", "the echo is missing");
        return;
    }
    const std::optional<std::string> ansi = convertCodePage(echo, "UTF-8", pages.ansiName());
    const EchoChoice choice = ansi ? echoes.choose(*ansi) : EchoChoice{};
    if (choice.index)
        rule.echo = echoes.list()[*choice.index];
    else if (!choice.alike.empty())
        reader.refuse("echo", "the configuration declares several echoes of this name "
                              "in other letter cases; name one as it is spelt");
    else
        reader.refuse("echo", "the configuration declares no such echo");
}

void readDescription(RuleReader& reader, WatchRule& rule, const CodePages& pages) {
    rule.description = reader.value("desc").value_or("");
    if (!isValidUtf8(rule.description))
        reader.refuse("desc", "is not UTF-8 text");
    else if (const auto first = pages.firstUnwritableInAnsi(rule.description))
        reader.refuse("desc", "the character " + first->character +
                                  " has no place in the code page " + pages.ansiName() +
                                  ", in which the processor is given descriptions");
}

// "60,300,1800": delays of 1 s or more, separated by commas, semicolons or spaces; nothing
// when one is not such a number or there are too many.
std::optional<std::vector<std::chrono::seconds>> retryDelaysOf(std::string_view text) {
    std::vector<std::chrono::seconds> delays;
    for (std::size_t pos = 0; pos <= text.size();) {
        std::size_t end = text.find_first_of(",; ", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view part = text.substr(pos, end - pos);
        if (!part.empty()) {
            const auto seconds = secondsOf(part, kMaxRetryDelay);
            if (!seconds || seconds->count() == 0)
                return std::nullopt;
            delays.push_back(*seconds);
        }
        pos = end + 1;
    }
    if (delays.size() > kMaxRetries)
        return std::nullopt;
    return delays;
}

void readTimes(RuleReader& reader, WatchRule& rule) {
    if (const auto settle = reader.value("settle")) {
        if (const auto seconds = secondsOf(*settle, kMaxSettle))
            rule.settle = *seconds;
        else
            reader.refuse("settle", "must be a number of seconds from 0 to " +
                                        std::to_string(kMaxSettle.count()));
    }
    if (const auto retry = reader.value("retry")) {
        if (auto delays = retryDelaysOf(*retry))
            rule.retries = std::move(*delays);
        else
            reader.refuse("retry", "must be at most " + std::to_string(kMaxRetries) +
                                       " numbers of seconds from 1 to " +
                                       std::to_string(kMaxRetryDelay.count()) +
                                       ", separated by commas");
    }
}

// The rule of section, or nothing when reader refused any of it; folders as for readFolder.
std::optional<WatchRule> readRule(RuleReader& reader, std::string_view iniText,
                                  const std::string& section, const std::string& profileDirectory,
                                  const EchoLookup& echoes, const CodePages& pages,
                                  std::vector<std::pair<std::string, std::string>>& folders) {
    WatchRule rule;
    rule.name = section.substr(kWatchSectionPrefix.size());
    if (rule.name.empty())
        reader.refuse("", "a watched folder needs a name: [watch.NAME]");
    refuseUnknownKeys(reader, iniText, section);
    readFolder(reader, rule, profileDirectory, folders);
    rule.mask = reader.value("mask").value_or("");
    if (rule.mask.empty())
        rule.mask = "*";
    readEcho(reader, rule, echoes, pages);
    readDescription(reader, rule, pages);
    rule.ownDescriptions = reader.flag("owndesc");
    rule.deleteAfterSend = reader.flag("delete");
    readTimes(reader, rule);
    if (!reader.ok())
        return std::nullopt;
    return rule;
}

// path with "." and ".." taken out and separators doubled made one.
std::string lexicallyNormal(const std::string& path) {
    if constexpr (platform::kWindows) {
        // There a narrow path is read in the "ANSI" code page; ours are UTF-8.
        const std::u8string utf8(path.begin(), path.end());
        const std::u8string normal = std::filesystem::path(utf8).lexically_normal().u8string();
        return std::string(normal.begin(), normal.end());
    }
    return std::filesystem::path(path).lexically_normal().string();
}

bool endsInSeparator(std::string_view path) {
    return !path.empty() && (path.back() == '/' || (platform::kWindows && path.back() == '\\'));
}

// Whether path is a root, which keeps its separator: "/", or on Windows a drive's ("C:/").
bool isRootFolder(std::string_view path) {
    return path.size() == 1 || (platform::kWindows && path.size() == 3 && path[1] == ':');
}

} // namespace

std::string watchedFolder(const std::string& dir, const std::string& profileDirectory) {
    if (dir.empty())
        return {};
    std::string folder =
        lexicallyNormal(isAbsolutePath(dir) ? dir : joinPath(profileDirectory, dir));
    while (endsInSeparator(folder) && !isRootFolder(folder))
        folder.pop_back();
    return folder;
}

WatchRulesRead readWatchRules(std::string_view iniText, const std::string& profileDirectory,
                              const EchoLookup& echoes, const CodePages& pages) {
    WatchRulesRead read;
    std::vector<std::pair<std::string, std::string>> folders; // of every rule, by name
    for (const std::string& section : iniSections(iniText)) {
        if (!isWatchSection(section))
            continue;
        RuleReader reader(iniText, section, read.problems);
        if (auto rule =
                readRule(reader, iniText, section, profileDirectory, echoes, pages, folders))
            read.rules.push_back(std::move(*rule));
    }
    if (read.rules.empty() && read.problems.empty())
        read.problems.push_back(
            "there is no folder to watch: dresk.ini has no [watch.NAME] section");
    if (!read.problems.empty())
        read.rules.clear();
    return read;
}

std::vector<WatchSection> watchSections(std::string_view iniText) {
    std::vector<WatchSection> sections;
    for (const std::string& section : iniSections(iniText))
        if (isWatchSection(section))
            sections.push_back(
                {section.substr(kWatchSectionPrefix.size()), iniEntries(iniText, section)});
    return sections;
}

WatchRuleCheck checkWatchRule(std::string_view name, const WatchEntries& entries,
                              const std::string& profileDirectory, const EchoLookup& echoes,
                              const CodePages& pages, const std::vector<WatchSection>& otherRules) {
    WatchRuleCheck check;
    const std::string section = std::string(kWatchSectionPrefix) + std::string(name);
    auto tell = [&](std::string key, std::string message) {
        check.problems.push_back({std::move(key), std::move(message)});
    };
    // The rule as dresk.ini would hold it, so that it is read exactly as the watcher reads it.
    std::string text;
    if (!withIniValue(text, section, "dir", "")) {
        tell("", "[" + section +
                     "]: a name cannot hold ] or a line break, nor begin or end "
                     "with a blank");
        return check;
    }
    for (const auto& [key, value] : entries) {
        if (auto next = withIniValue(text, section, key, value))
            text = std::move(*next);
        else
            tell(key, "[" + section + "] " + key + ": cannot hold a line break");
    }
    if (iniSections(text).empty())
        text = "[" + section + "]\n"; // a rule with no entries is still a section of its own

    // The folders of the other rules, as the watcher would have read them before this one.
    std::vector<std::pair<std::string, std::string>> folders;
    for (const WatchSection& other : otherRules) {
        if (equalsIgnoringAsciiCase(other.name, name))
            tell("", "[" + section + "]: another watched folder has this name already");
        for (const auto& [key, value] : other.entries)
            if (equalsIgnoringAsciiCase(key, "dir") && !value.empty())
                folders.emplace_back(other.name, watchedFolder(value, profileDirectory));
    }

    std::vector<std::string> messages;
    std::vector<std::string> keys;
    RuleReader reader(text, section, messages, &keys);
    check.rule = readRule(reader, text, section, profileDirectory, echoes, pages, folders);
    for (std::size_t i = 0; i < messages.size(); ++i)
        tell(keys[i], messages[i]);
    if (!check.problems.empty())
        check.rule.reset();
    return check;
}

std::vector<std::string> filesMatching(const std::string& folder, const std::string& mask) {
    return listDirectory(folder, FileMask(mask.empty() ? "*" : mask));
}

} // namespace dresk
