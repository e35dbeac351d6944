#include "journal/RunPairing.h"

#include <algorithm>

namespace dresk {

namespace {

std::uint64_t fnv1a(std::uint64_t hash, std::string_view bytes) {
    for (const char ch : bytes) {
        hash ^= static_cast<unsigned char>(ch);
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace

std::size_t RunKeyHash::operator()(const RunKey& key) const noexcept {
    std::uint64_t hash = fnv1a(14695981039346656037ull, key.path);
    // A separator the texts cannot confuse: the echo's length.
    hash = fnv1a(hash ^ key.echo.size(), key.echo);
    hash ^= key.size * 0x9E3779B97F4A7C15ull;
    hash ^= static_cast<std::uint64_t>(key.crc) << 21;
    return static_cast<std::size_t>(hash);
}

bool RunPairing::unresolved(const JournalRecord& record) {
    if (answersAStart(record.outcome)) {
        ++held_[RunKey::of(record)];
        return false;
    }
    if (record.outcome != Outcome::Started)
        return false;
    const auto held = held_.find(RunKey::of(record));
    if (held == held_.end())
        return true;
    if (--held->second == 0)
        held_.erase(held);
    return false;
}

std::vector<std::size_t> unresolvedStarts(const SendHistory& history) {
    std::vector<std::size_t> found;
    RunPairing pairing;
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (pairing.unresolved(history.newest(i)))
            found.push_back(history.size() - 1 - i);
    }
    std::reverse(found.begin(), found.end());
    return found;
}

} // namespace dresk
