#include "journal/DuplicateGuard.h"

#include "base/Ascii.h"
#include "base/Paths.h"
#include "journal/RunPairing.h"

#include <unordered_map>

namespace dresk {

namespace {

// What makes two files the same for the guard; name points into the caller's strings.
struct FileKey {
    std::string_view name;
    std::uint64_t size;
    std::uint32_t crc;
};

struct FileKeyHash {
    std::size_t operator()(const FileKey& key) const {
        std::uint64_t hash = 14695981039346656037ull; // FNV-1a over the folded name
        for (const char ch : key.name) {
            hash ^= static_cast<unsigned char>(asciiLower(ch));
            hash *= 1099511628211ull;
        }
        hash ^= key.size * 0x9E3779B97F4A7C15ull;
        hash ^= static_cast<std::uint64_t>(key.crc) << 17;
        return static_cast<std::size_t>(hash);
    }
};

struct FileKeyEqual {
    bool operator()(const FileKey& a, const FileKey& b) const {
        return a.size == b.size && a.crc == b.crc && equalsIgnoringAsciiCase(a.name, b.name);
    }
};

} // namespace

std::vector<EarlierSend> findEarlierSends(const SendHistory& history, std::string_view echo,
                                          const std::vector<GuardTarget>& targets) {
    std::unordered_multimap<FileKey, std::size_t, FileKeyHash, FileKeyEqual> wanted;
    wanted.reserve(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i)
        wanted.emplace(FileKey{fileNameOf(targets[i].path), targets[i].size, targets[i].crc}, i);

    // For each target, the entry (counted from the newest) of its latest send.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> latest(targets.size(), kNone);
    // Every entry of a run has the file key of that run, so pairing only the entries of the
    // files still wanted pairs every started line that matters here.
    RunPairing pairing;
    for (std::size_t i = 0; i < history.size() && !wanted.empty(); ++i) {
        const JournalRecord record = history.newest(i);
        if (record.outcome == Outcome::Refused || !equalsIgnoringAsciiCase(record.echo, echo))
            continue;
        const auto [first, last] =
            wanted.equal_range(FileKey{fileNameOf(record.path), record.size, record.crc});
        if (first == last)
            continue;
        const bool unknown = pairing.unresolved(record);
        if (record.outcome != Outcome::Sent && !unknown)
            continue;
        for (auto it = first; it != last; ++it)
            latest[it->second] = i;
        // Older sends of the same file do not matter.
        wanted.erase(first, last);
    }

    std::vector<EarlierSend> result;
    for (std::size_t t = 0; t < targets.size(); ++t) {
        if (latest[t] != kNone) {
            const JournalRecord record = history.newest(latest[t]);
            result.push_back({t, std::string(record.when), std::string(record.path),
                              record.outcome == Outcome::Started});
        }
    }
    return result;
}

} // namespace dresk
