#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dresk {

// A configuration file that could not be read while the echo list was loaded.
struct LoadProblem {
    std::string path;
    int error = 0; // errno
};

// The file echo names that an Olvane configuration declares, sorted by unsigned bytes.
// Names are kept packed in one buffer, since a large configuration declares a great many.
class EchoList {
public:
    // Reads configPath and the files its include lines name (one level deep); relative
    // paths are resolved against baseDirectory.
    static EchoList load(const std::string& configPath, const std::string& baseDirectory);

    std::size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }
    std::string_view operator[](std::size_t i) const;
    // Every name back to back in the order the configuration declares them, without
    // separators; operator[] gives views into it.
    std::string_view bytes() const { return names_; }

    const std::vector<LoadProblem>& problems() const { return problems_; }

private:
    std::string names_;
    std::vector<std::uint64_t> index_; // offset << 24 | length, in sorted order
    std::vector<LoadProblem> problems_;
    friend class EchoListBuilder;
};

// Names of the "UUE." family (any letter case) are not offered in the echo selector.
bool isUueName(std::string_view name);

} // namespace dresk
