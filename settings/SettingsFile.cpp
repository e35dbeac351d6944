#include "settings/SettingsFile.h"

#include "settings/IniText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dresk {

namespace {

std::optional<std::string> readWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

// The file that a write must replace: a symlinked settings file is written through to
// its target, so that the link stays a link.
std::string resolveTarget(const std::string& path) {
    char resolved[PATH_MAX];
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    return path;
}

std::string directoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes data to a temporary file beside target and renames it over target, so that a
// reader sees either the old file or the new one, never a part of either.
bool replaceAtomically(const std::string& target, std::string_view data, mode_t mode) {
    std::string tmpl = directoryOf(target) + "/.dresk.ini.XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(name.data(), target.c_str()) == 0)
        return true;
    ::unlink(name.data());
    return false;
}

} // namespace

SettingsWriteError::SettingsWriteError(const std::string& path)
    : std::runtime_error("Unable to write to " + path) {}

SettingsFile SettingsFile::inDirectory(const std::string& startDirectory) {
    return SettingsFile(startDirectory + "/dresk.ini");
}

std::string SettingsFile::read(const std::string& section, const std::string& key,
                               const std::string& fallback) const {
    auto text = readWholeFile(path_);
    if (!text)
        return fallback;
    return iniValue(*text, section, key).value_or(fallback);
}

void SettingsFile::write(const std::string& section, const std::string& key,
                         const std::string& value) {
    const std::string target = resolveTarget(path_);
    mode_t mode = 0644;
    std::string text;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        // A read-only settings file stays as it is, although a rename could replace it.
        if (::access(target.c_str(), W_OK) != 0)
            throw SettingsWriteError(path_);
        auto old = readWholeFile(target);
        if (!old)
            throw SettingsWriteError(path_);
        text = std::move(*old);
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    const auto result = withIniValue(text, section, key, value);
    if (!result)
        throw SettingsWriteError(path_);

    if (!replaceAtomically(target, *result, mode))
        throw SettingsWriteError(path_);
}

} // namespace dresk
