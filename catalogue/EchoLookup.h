#pragma once

#include "catalogue/EchoList.h"
#include "catalogue/EchoSearch.h"
#include "text/CodePages.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dresk {

// An echo named by a user, as the declared echoes it may mean.
struct EchoChoice {
    // The index of the echo meant: the name spelt exactly as given, else the only name equal
    // to it without regard to letter case.
    std::optional<std::size_t> index;
    // Without an index: the names equal to it without regard to case (several, or none).
    std::vector<std::size_t> alike;
};

// The echoes of a configuration as a user names them, without the window: by any part of a
// name, or whole, with letter case ignored as the echo selector's type-ahead ignores it. A
// text made of ASCII compares its letters A-Z without regard to case and every other byte
// exactly; any other text compares each letter as foldLetterCase folds it, byte by byte
// (byteFolding) in a code page of one byte a character, else as decoded characters. Texts and
// names are bytes of the "ANSI" code page; indices are the list's. The echo selector's model
// looks echoes up here too, so that the window and dresk-hatch cannot come to differ.
class EchoLookup {
public:
    EchoLookup(std::shared_ptr<const EchoList> list, CodePages pages);
    // Over a search made already, where the list was loaded (the window's).
    EchoLookup(std::shared_ptr<const EchoSearch> search, CodePages pages);

    const EchoList& list() const { return *list_; }
    const CodePages& pages() const { return pages_; }

    // The names the echo selector offers for text: those that hold it, without the UUE.
    // family, in the list's order. An empty text offers all of them.
    std::vector<std::size_t> offered(std::string_view text) const;

    // The declared echo text names, the UUE. family included.
    EchoChoice choose(std::string_view text) const;

    // The first declared name spelt exactly as text.
    std::optional<std::size_t> exact(std::string_view text) const;
    // The first declared name equal to text without regard to letter case; nothing for an
    // empty text.
    std::optional<std::size_t> firstAlike(std::string_view text) const;

    // At most count declared names close to text, the closest first: those that hold it
    // (the nearest in length first), then those a few letters away from it.
    std::vector<std::size_t> closest(std::string_view text, std::size_t count) const;

private:
    // How bytes compare for text: ASCII folding, the code page's byte folding, or none when
    // names are to be compared as decoded characters.
    const EchoSearch::Folding* foldingFor(std::string_view text) const;
    // The characters of ANSI bytes, folded; a byte that does not decode stands for itself.
    std::u32string foldedCharacters(std::string_view ansi) const;
    // Whether name equals text (bytes of the code page, or, without fold, the folded
    // characters of text) without regard to case.
    bool equal(std::string_view name, std::string_view text, const std::u32string& folded,
               const EchoSearch::Folding* fold) const;

    std::shared_ptr<const EchoList> list_;
    CodePages pages_;
    // Made on first need (unless given): the search over the packed names, and the code
    // page's folding.
    mutable std::shared_ptr<const EchoSearch> search_;
    mutable std::optional<std::optional<EchoSearch::Folding>> byteFolding_;
};

} // namespace dresk
