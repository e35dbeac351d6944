#pragma once

#include "base/FileDescriptor.h"
#include "base/FileSystem.h"
#include "base/Io.h"
#include "base/Platform.h"

#include <filesystem>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

namespace dresk::test {

// The path of a file named as the program names it (UTF-8 on Windows, the file system's bytes
// elsewhere), for the standard library, which reads a narrow name in Windows' "ANSI" code page.
inline std::filesystem::path pathOf(const std::string& name) {
    if constexpr (platform::kWindows)
        return std::filesystem::path(std::u8string(name.begin(), name.end()));
    else
        return std::filesystem::path(name);
}

// The other way.
inline std::string nameOf(const std::filesystem::path& path) {
    if constexpr (platform::kWindows) {
        const std::u8string name = path.u8string();
        return std::string(name.begin(), name.end());
    } else {
        return path.string();
    }
}

// A fresh directory under the system's temporary directory, removed with all it holds.
class TempDir {
public:
    TempDir() {
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate =
                base / ("dresk-test-" + std::to_string(random() % 100000000));
            // False when the name is taken: another try.
            if (std::filesystem::create_directory(candidate))
                path_ = candidate;
        }
        if (path_.empty())
            throw std::runtime_error("no temporary directory could be made");
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return nameOf(path_); }
    std::string file(const std::string& name) const {
        return str() + (platform::kWindows ? "\\" : "/") + name;
    }

    // The names of what the directory holds now.
    std::set<std::string> names() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.insert(nameOf(entry.path().filename()));
        return names;
    }

private:
    std::filesystem::path path_;
};

// Files are written and read through the program's own layer, which names them on every
// system as the program does.
inline void writeFile(const std::string& path, const std::string& bytes) {
    const FileDescriptor fd(
        openFile(path, OpenFlags::Write | OpenFlags::Create | OpenFlags::Truncate));
    if (!fd || writeAll(fd.get(), bytes) != 0)
        throw std::runtime_error("cannot write " + path);
}

// The file's bytes; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    return dresk::readFile(path).value_or(std::string());
}

// Puts a file in place whole, as an upload that is renamed once complete.
inline void drop(const std::string& path, const std::string& bytes) {
    const std::string part = path + ".part";
    writeFile(part, bytes);
    if (renameFile(part, path) != 0)
        throw std::runtime_error("cannot rename " + part);
}

} // namespace dresk::test
