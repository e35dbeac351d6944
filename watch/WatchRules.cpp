#include "watch/WatchRules.h"

#include "base/Ascii.h"
#include "base/FileDescriptor.h"
#include "base/Paths.h"
#include "base/Utf8.h"
#include "settings/IniText.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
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
    RuleReader(std::string_view text, std::string section, std::vector<std::string>& problems)
        : text_(text), section_(std::move(section)), problems_(problems) {}

    std::optional<std::string> value(std::string_view key) const {
        return iniValue(text_, section_, key);
    }
    void refuse(std::string_view key, const std::string& why) {
        std::string message = "[" + section_ + "] " + std::string(key);
        if (const auto written = value(key))
            message += "=" + *written;
        problems_.push_back(message + ": " + why);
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
    bool ok_ = true;
};

// Why the folder cannot be watched, or nothing: it must be a directory that can be listed.
std::optional<std::string> unreadableFolder(const std::string& directory) {
    const FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOTDIR ? std::string("is not a folder")
                                : std::string(std::strerror(errno));
    return std::nullopt;
}

} // namespace

WatchRulesRead readWatchRules(std::string_view iniText, const std::string& profileDirectory,
                              const EchoLookup& echoes, const CodePages& pages) {
    WatchRulesRead read;
    std::vector<std::pair<std::string, std::string>> folders; // of every rule, by name
    for (const std::string& section : iniSections(iniText)) {
        if (section.size() < kWatchSectionPrefix.size() ||
            !equalsIgnoringAsciiCase(
                std::string_view(section).substr(0, kWatchSectionPrefix.size()),
                kWatchSectionPrefix))
            continue;
        RuleReader reader(iniText, section, read.problems);
        WatchRule rule;
        rule.name = section.substr(kWatchSectionPrefix.size());
        if (rule.name.empty())
            reader.refuse("", "a watched folder needs a name: [watch.NAME]");

        for (const std::string& key : iniKeys(iniText, section)) {
            bool known = false;
            for (const std::string_view k : kKnownKeys)
                known = known || equalsIgnoringAsciiCase(key, k);
            if (!known)
                reader.refuse(key, "is not a setting of a watched folder (dir, mask, echo, "
                                   "desc, owndesc, delete, settle, retry)");
        }

        const std::string dir = reader.value("dir").value_or("");
        if (dir.empty()) {
            reader.refuse("dir", "the folder to watch is missing");
        } else {
            // Spelt one way, so that one folder named twice is seen for what it is.
            rule.directory =
                std::filesystem::path(dir.front() == '/' ? dir : joinPath(profileDirectory, dir))
                    .lexically_normal()
                    .string();
            while (rule.directory.size() > 1 && rule.directory.back() == '/')
                rule.directory.pop_back();
            if (const auto why = unreadableFolder(rule.directory))
                reader.refuse("dir", "the folder " + rule.directory + " cannot be read: " + *why);
            for (const auto& [other, directory] : folders)
                if (directory == rule.directory)
                    reader.refuse("dir", "[watch." + other + "] watches this folder already");
            folders.emplace_back(rule.name, rule.directory);
        }

        rule.mask = reader.value("mask").value_or("*");
        if (rule.mask.empty())
            rule.mask = "*";

        const std::string echo = reader.value("echo").value_or("");
        if (echo.empty()) {
            reader.refuse("echo", "the echo is missing");
        } else {
            const std::optional<std::string> ansi =
                convertCodePage(echo, "UTF-8", pages.ansiName());
            const EchoChoice choice = ansi ? echoes.choose(*ansi) : EchoChoice{};
            if (choice.index)
                rule.echo = echoes.list()[*choice.index];
            else if (!choice.alike.empty())
                reader.refuse("echo", "the configuration declares several echoes of this name "
                                      "in other letter cases; name one as it is spelt");
            else
                reader.refuse("echo", "the configuration declares no such echo");
        }

        rule.description = reader.value("desc").value_or("");
        if (!isValidUtf8(rule.description))
            reader.refuse("desc", "is not UTF-8 text");
        else if (const auto first = pages.firstUnwritableInAnsi(rule.description))
            reader.refuse("desc", "the character " + first->character +
                                      " has no place in the code page " + pages.ansiName() +
                                      ", in which the processor is given descriptions");

        rule.ownDescriptions = reader.flag("owndesc");
        rule.deleteAfterSend = reader.flag("delete");

        if (const auto settle = reader.value("settle")) {
            if (const auto seconds = secondsOf(*settle, kMaxSettle))
                rule.settle = *seconds;
            else
                reader.refuse("settle", "must be a number of seconds from 0 to " +
                                            std::to_string(kMaxSettle.count()));
        }

        if (const auto retry = reader.value("retry")) {
            std::vector<std::chrono::seconds> delays;
            bool valid = true;
            std::size_t pos = 0;
            while (valid && pos <= retry->size()) {
                std::size_t end = retry->find_first_of(",; ", pos);
                if (end == std::string::npos)
                    end = retry->size();
                const std::string_view part = std::string_view(*retry).substr(pos, end - pos);
                if (!part.empty()) {
                    const auto seconds = secondsOf(part, kMaxRetryDelay);
                    valid = seconds && seconds->count() > 0;
                    if (valid)
                        delays.push_back(*seconds);
                }
                pos = end + 1;
            }
            if (!valid || delays.size() > kMaxRetries)
                reader.refuse("retry", "must be at most " + std::to_string(kMaxRetries) +
                                           " numbers of seconds from 1 to " +
                                           std::to_string(kMaxRetryDelay.count()) +
                                           ", separated by commas");
            else
                rule.retries = std::move(delays);
        }

        if (reader.ok())
            read.rules.push_back(std::move(rule));
    }
    if (read.rules.empty() && read.problems.empty())
        read.problems.push_back(
            "there is no folder to watch: dresk.ini has no [watch.NAME] section");
    if (!read.problems.empty())
        read.rules.clear();
    return read;
}

} // namespace dresk
