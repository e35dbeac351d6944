/*
 * Tells which echo names contain a text by walking the packed buffer once. The constructor works
 * out the order of the names in memory and stores each one's list index and length in that order;
 * containing steps from name to name by those lengths and sets its bits by list index. This holds
 * only while the names lie back to back and the list stays unchanged.
 */
#include "catalogue/EchoSearch.h"

#include <array>
#include <bit>

#include <limits>
#include <stdexcept>
#include <string>

namespace dresk {

namespace {

// Whether the name of length bytes at name holds folded (already folded, not empty).
bool holds(const unsigned char* name, std::size_t length, const std::string& folded,
           const EchoSearch::Folding& fold) {
    const std::size_t width = folded.size();
    // Tested first because the unsigned length - width would wrap. With 5 bytes and a width of 3,
    // last is 2 and the starts tried are 0, 1 and 2.
    if (length < width)
        return false;
    const auto first = static_cast<unsigned char>(folded[0]);
    const std::size_t last = length - width;
    for (std::size_t at = 0; at <= last; ++at) {
        if (fold[name[at]] != first)
            continue;
        std::size_t k = 1;
        while (k < width && fold[name[at + k]] == static_cast<unsigned char>(folded[k]))
            ++k;
        if (k == width)
            return true;
    }
    return false;
}

} // namespace

EchoSearch::EchoSearch(std::shared_ptr<const EchoList> list) : list_(std::move(list)) {
    const EchoList& echoes = *list_;
    const std::size_t count = echoes.size();
    if (count > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("more echo names than the type-ahead can index");
    const std::string_view bytes = echoes.bytes();
    const char* const base = bytes.data();

    // The names lie back to back, so the k-th in memory is the one whose start has k starts
    // before it: mark the starts, count them per word, and rank each name's start.
    const std::size_t words = bytes.size() / 64 + 1;
    std::vector<std::uint64_t> starts(words);
    for (std::size_t i = 0; i < count; ++i) {
        const auto offset = static_cast<std::size_t>(echoes[i].data() - base);
        starts[offset / 64] |= std::uint64_t{1} << (offset % 64);
    }
    // With names starting at 0, 5 and 70, before is 0, 2. The name at 70 has no start below it in
    // its word, so its k is 2; the one at 5 has one, so its k is 1.
    std::vector<std::uint32_t> before(words);
    std::uint32_t seen = 0;
    for (std::size_t w = 0; w < words; ++w) {
        before[w] = seen;
        seen += static_cast<std::uint32_t>(std::popcount(starts[w]));
    }
    indexAt_.resize(count);
    lengthAt_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view name = echoes[i];
        const auto offset = static_cast<std::size_t>(name.data() - base);
        const std::uint64_t below = (std::uint64_t{1} << (offset % 64)) - 1;
        const std::size_t k = before[offset / 64] +
                              static_cast<std::size_t>(std::popcount(starts[offset / 64] & below));
        indexAt_[k] = static_cast<std::uint32_t>(i);
        // Lengths from 255 up are stored as kLong, which sends containing to the list for the real
        // one; 254 still fits.
        lengthAt_[k] = static_cast<std::uint8_t>(name.size() < kLong ? name.size() : kLong);
    }
}

const EchoSearch::Folding& EchoSearch::asciiFolding() {
    return asciiByteFolding();
}

EchoSearch::Hits EchoSearch::containing(std::string_view needle, const Folding& fold) const {
    Hits hits;
    const std::size_t count = indexAt_.size();
    hits.words_.resize(count / 64 + 1);
    // No bit is set; holds reads the first byte of the needle, so an empty one must not reach it.
    if (needle.empty())
        return hits;
    std::string folded(needle);
    for (char& c : folded)
        c = static_cast<char>(fold[static_cast<unsigned char>(c)]);

    const auto* at = reinterpret_cast<const unsigned char*>(list_->bytes().data());
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t length = lengthAt_[k];
        if (length == kLong)
            length = (*list_)[indexAt_[k]].size();
        if (holds(at, length, folded, fold)) {
            const std::uint32_t index = indexAt_[k];
            hits.words_[index / 64] |= std::uint64_t{1} << (index % 64);
        }
        at += length;
    }
    return hits;
}

} // namespace dresk
