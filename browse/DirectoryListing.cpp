#include "browse/DirectoryListing.h"

#include "base/FileSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

namespace dresk {

ListingError::ListingError(std::string path, int error)
    : std::runtime_error("cannot read directory " + path + ": " +
                         std::generic_category().message(error)),
      path_(std::move(path)), error_(error) {}

namespace {

// A directory of a file echo area may hold a hundred thousand files, and reading it is most
// of what the file list costs. So every name is folded once, into one shared buffer, and
// the sort moves small fixed-size records whose first sixteen key bytes decide nearly every
// comparison without touching the buffer: names in one directory often share their first
// eight characters ("nodelist.a12", "linux-kernel-...").
class SortedNames {
public:
    explicit SortedNames(const NameFolding& folding) : folding_(folding) {}

    void reserve(std::size_t count) {
        names_.reserve(count);
        records_.reserve(count);
    }

    // Keeps name unless mask is given and refuses it.
    template <typename Name> void add(Name&& name, const FileMask* mask) {
        const std::size_t offset = keys_.size();
        folding_.appendKey(name, keys_);
        const std::size_t length = keys_.size() - offset;
        if (mask != nullptr && !mask->matchesKey(std::string_view(keys_).substr(offset))) {
            keys_.resize(offset);
            return;
        }
        const char* const key = keys_.data() + offset;
        records_.push_back({word(key, length, 0), word(key, length, 8), offset,
                            static_cast<std::uint32_t>(length),
                            static_cast<std::uint32_t>(names_.size())});
        names_.emplace_back(std::forward<Name>(name));
    }

    std::vector<std::string> take() {
        const char* const keys = keys_.data();
        std::sort(records_.begin(), records_.end(), [&](const Record& a, const Record& b) {
            if (a.head != b.head)
                return a.head < b.head;
            if (a.next != b.next)
                return a.next < b.next;
            const std::size_t common = std::min(a.length, b.length);
            if (common > kept) {
                const int order =
                    std::memcmp(keys + a.offset + kept, keys + b.offset + kept, common - kept);
                if (order != 0)
                    return order < 0;
            }
            if (a.length != b.length)
                return a.length < b.length;
            return names_[a.name] < names_[b.name];
        });
        std::vector<std::string> sorted;
        sorted.reserve(records_.size());
        for (const Record& record : records_)
            sorted.push_back(std::move(names_[record.name]));
        return sorted;
    }

private:
    struct Record {
        std::uint64_t head;   // key bytes 0-7, the first one highest
        std::uint64_t next;   // key bytes 8-15
        std::size_t offset;   // where the key starts in keys_
        std::uint32_t length; // its length in bytes
        std::uint32_t name;   // the index in names_
    };
    static constexpr std::size_t kept = 16; // key bytes held in a record

    // Eight key bytes from start on as one number. Keys hold no zero byte, so padding with
    // zeros puts a key before its continuations.
    static std::uint64_t word(const char* key, std::size_t length, std::size_t start) {
        std::uint64_t value = 0;
        for (std::size_t i = start; i < start + 8; ++i)
            value = value << 8 | (i < length ? static_cast<unsigned char>(key[i]) : 0u);
        return value;
    }

    const NameFolding& folding_;
    std::vector<std::string> names_;
    std::string keys_;
    std::vector<Record> records_;
};

} // namespace

std::vector<std::string> listDirectory(const std::string& dir, const FileMask& mask) {
    DirectoryReader reader(dir);
    if (reader.error() != 0)
        throw ListingError(dir, reader.error());
    SortedNames names(mask.folding());
    const FileMask* const filter = mask.matchesEverything() ? nullptr : &mask;
    while (const std::optional<DirectoryEntry> entry = reader.next())
        if (!entry->isDirectory)
            names.add(entry->name, filter);
    if (reader.error() != 0)
        throw ListingError(dir, reader.error());
    return names.take();
}

void sortNames(std::vector<std::string>& names) {
    const NameFolding folding;
    SortedNames sorted(folding);
    sorted.reserve(names.size());
    for (std::string& name : names)
        sorted.add(std::move(name), nullptr);
    names = sorted.take();
}

} // namespace dresk
