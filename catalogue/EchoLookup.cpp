/*
 * Finds the declared echo names that a user's text may mean and returns their indices in the list.
 * Except in exact, which compares raw bytes, and in offered with an empty text, a query asks
 * foldingFor how to compare: by a byte table, or, when that gives null, by decoded and folded
 * characters. The search index and the code page's table are made by the first query that needs
 * them and kept in mutable members, so a const call may change the object.
 */
#include "catalogue/EchoLookup.h"

#include "base/Ascii.h"
#include "text/LetterCase.h"
#include "text/Utf8.h"

#include <algorithm>
#include <tuple>

namespace dresk {

namespace {

// The characters of UTF-8 bytes, each folded; a byte of no valid character as it is kept.
std::u32string foldedUtf8(std::string_view text) {
    std::u32string characters = decodeUtf8(text, InvalidUtf8::KeepByte);
    for (char32_t& c : characters)
        c = foldLetterCase(c);
    return characters;
}

// The edit distance between a and b (insertions, deletions and replacements), or limit + 1
// once it is sure to exceed limit.
std::size_t editDistance(const std::u32string& a, const std::u32string& b, std::size_t limit) {
    const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    // Each edit changes the length by at most one, so the gap is a lower bound: six characters
    // against two with limit 2 give 3 at once.
    if (gap > limit)
        return limit + 1;
    // One row serves for the whole table: after pass i, row[j] is the distance from the first i
    // characters of a to the first j of b. For ab and ac it goes 0 1 2, then 1 0 1, then 2 1 1:
    // the distance is 1.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        std::size_t best = row[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Still the previous row's value; the next column needs it as its diagonal, so it is
            // saved before being overwritten.
            const std::size_t above = row[j];
            row[j] =
                std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
            best = std::min(best, row[j]);
        }
        // The smallest value of a row cannot fall in later rows, so the final distance must exceed
        // limit too.
        if (best > limit)
            return limit + 1;
    }
    return row[b.size()];
}

} // namespace

EchoLookup::EchoLookup(std::shared_ptr<const EchoList> list, CodePages pages)
    : list_(std::move(list)), pages_(std::move(pages)) {}

// list_ shares ownership of the whole search while pointing at the list in it. It is declared
// before search_, so it is initialised before search is moved from.
EchoLookup::EchoLookup(std::shared_ptr<const EchoSearch> search, CodePages pages)
    : list_(search, &search->list()), pages_(std::move(pages)), search_(std::move(search)) {}

const EchoSearch::Folding* EchoLookup::foldingFor(std::string_view text) const {
    if (isAscii(text))
        return &EchoSearch::asciiFolding();
    // The outer optional says whether the code page was asked yet, the inner one whether it has a
    // table; a code page without one is thus not asked again.
    if (!byteFolding_)
        byteFolding_ = byteFolding(pages_.ansiName());
    return *byteFolding_ ? &**byteFolding_ : nullptr;
}

std::u32string EchoLookup::foldedCharacters(std::string_view ansi) const {
    if (std::optional<std::string> utf8 = pages_.ansiToUtf8(ansi))
        return foldedUtf8(*utf8);
    std::u32string raw;
    for (char c : ansi)
        raw += undecodableByte(static_cast<unsigned char>(c));
    return raw;
}

bool EchoLookup::equal(std::string_view name, std::string_view text, const std::u32string& folded,
                       const EchoSearch::Folding* fold) const {
    if (fold == nullptr)
        return foldedCharacters(name) == folded;
    // The table maps one byte to one byte, so names of another length cannot be equal.
    if (name.size() != text.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if ((*fold)[static_cast<unsigned char>(name[i])] !=
            (*fold)[static_cast<unsigned char>(text[i])])
            return false;
    return true;
}

std::vector<std::size_t> EchoLookup::offered(std::string_view text) const {
    const EchoList& names = *list_;
    std::vector<std::size_t> found;
    // An empty text needs no table and no search: hits stays unset and the loop drops only the
    // UUE. names.
    const EchoSearch::Folding* fold = text.empty() ? nullptr : foldingFor(text);
    std::optional<EchoSearch::Hits> hits;
    std::u32string wanted;
    if (fold != nullptr) {
        // One pass over the packed names: a keystroke over a million echoes stays quick.
        if (!search_)
            search_ = std::make_shared<const EchoSearch>(list_);
        hits = search_->containing(text, *fold);
    } else if (!text.empty()) {
        wanted = foldedCharacters(text);
    }
    if (text.empty())
        found.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The bit of a hit first: most names are no hit, and their bytes need not be read.
        if (hits ? !(*hits)[i]
                 : !text.empty() && foldedCharacters(names[i]).find(wanted) == std::u32string::npos)
            continue;
        if (!isUueName(names[i]))
            found.push_back(i);
    }
    return found;
}

EchoChoice EchoLookup::choose(std::string_view text) const {
    const EchoList& names = *list_;
    EchoChoice choice;
    const EchoSearch::Folding* fold = foldingFor(text);
    const std::u32string folded = fold == nullptr ? foldedCharacters(text) : std::u32string();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // An exact spelling wins over names differing in case. With only ABC and abc declared, abc
        // gives index 1 although ABC was noted first, while Abc gives no index and both in alike.
        if (names[i] == text) {
            choice.index = i;
            choice.alike.clear();
            return choice;
        }
        if (equal(names[i], text, folded, fold))
            choice.alike.push_back(i);
    }
    if (choice.alike.size() == 1) {
        choice.index = choice.alike.front();
        choice.alike.clear();
    }
    return choice;
}

std::optional<std::size_t> EchoLookup::exact(std::string_view text) const {
    const EchoList& names = *list_;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == text)
            return i;
    return std::nullopt;
}

std::optional<std::size_t> EchoLookup::firstAlike(std::string_view text) const {
    if (text.empty())
        return std::nullopt;
    const EchoList& names = *list_;
    const EchoSearch::Folding* fold = foldingFor(text);
    const std::u32string folded = fold == nullptr ? foldedCharacters(text) : std::u32string();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (equal(names[i], text, folded, fold))
            return i;
    return std::nullopt;
}

std::vector<std::size_t> EchoLookup::closest(std::string_view text, std::size_t count) const {
    const EchoList& names = *list_;
    const EchoSearch::Folding* fold = foldingFor(text);
    // Bytes folded by the table, or characters folded one by one, as the comparisons go.
    const auto key = [this, fold](std::string_view bytes) {
        if (fold == nullptr)
            return foldedCharacters(bytes);
        std::u32string folded;
        folded.reserve(bytes.size());
        for (char c : bytes)
            folded += (*fold)[static_cast<unsigned char>(c)];
        return folded;
    };
    const std::u32string wanted = key(text);
    // A name is near when a third of its letters or two, whichever is more, are wrong.
    const std::size_t limit = std::max<std::size_t>(2, wanted.size() / 3);
    // (how: 0 holds the text, 1 a few letters away; how far; index)
    std::vector<std::tuple<int, std::size_t, std::size_t>> near;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::u32string name = key(names[i]);
        // For net, NETS enters as (0, 1, i) and NOT as (1, 1, i). An empty text would be found in
        // every name, so it goes by distance instead, which lets through names of up to two
        // characters.
        if (!wanted.empty() && name.find(wanted) != std::u32string::npos) {
            near.emplace_back(0, name.size() - wanted.size(), i);
            continue;
        }
        const std::size_t distance = editDistance(name, wanted, limit);
        if (distance <= limit)
            near.emplace_back(1, distance, i);
    }
    // Tuples sort by kind, then distance, then index, so equally close names keep the list's
    // order.
    std::sort(near.begin(), near.end());
    std::vector<std::size_t> indices;
    for (std::size_t k = 0; k < near.size() && k < count; ++k)
        indices.push_back(std::get<2>(near[k]));
    return indices;
}

} // namespace dresk
