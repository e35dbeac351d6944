#pragma once

#include "catalogue/EchoList.h"
#include "text/LetterCase.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace dresk {

// An echo list made ready for the selector's type-ahead: which names contain a text, in
// one pass over the names as they lie in memory. Visiting them in sorted order instead
// jumps through the buffer for every name, which over a million names costs several times
// as much, nearly all of it waiting for memory.
class EchoSearch {
public:
    // Takes some milliseconds a hundred thousand names: make it where the list is loaded.
    explicit EchoSearch(std::shared_ptr<const EchoList> list);

    const EchoList& list() const { return *list_; }

    // How bytes compare: fold[b] for byte b, the same for the two cases of a letter.
    using Folding = ByteFolding;
    // A-Z as a-z, every other byte as itself.
    static const Folding& asciiFolding();

    // One bit per index of the list, set for the names that contain needle anywhere, bytes
    // compared as fold gives them. needle must not be empty.
    class Hits {
    public:
        bool operator[](std::size_t index) const {
            return (words_[index / 64] >> (index % 64)) & 1U;
        }

    private:
        friend class EchoSearch;
        std::vector<std::uint64_t> words_;
    };
    Hits containing(std::string_view needle, const Folding& fold = asciiFolding()) const;

private:
    std::shared_ptr<const EchoList> list_;
    // For the k-th name in memory: its index in the list, and its length (kLong: read it
    // from the list). Five bytes a name.
    std::vector<std::uint32_t> indexAt_;
    std::vector<std::uint8_t> lengthAt_;
    static constexpr std::uint8_t kLong = 255;
};

} // namespace dresk
