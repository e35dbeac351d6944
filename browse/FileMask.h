#pragma once

#include "browse/NameFolding.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dresk {

// Splits a mask such as "*.zip; *.rar" at its semicolons, trimming blanks around each
// pattern and dropping empty ones.
std::vector<std::string> maskPatterns(std::string_view mask);

// Which file names a mask such as "*.gif;*.jpg;*.png" admits, without regard to case (see
// NameFolding). "*" and "*.*" admit every name, with or without a dot, as they always have
// for users of this kind of program. "*.ext" is a plain test of the name's end, which keeps
// a directory of many thousand files quick to list. Other patterns are wildcards: "?" is one
// character, "*" any run of them, "[...]" one of a set ("[!...]" or "[^...]" one not in it,
// "a-z" a range). A mask with no patterns admits nothing.
class FileMask {
public:
    explicit FileMask(std::string_view mask);

    // The names of the same type as name: those whose suffix (the part after the last dot)
    // is name's suffix without regard to case; when name has none, those that have none.
    static FileMask sameTypeAs(std::string_view name);

    bool matches(std::string_view name) const;

    // The same for a name whose key (NameFolding::appendKey with folding()) is at hand.
    bool matchesKey(std::string_view key) const;

    bool matchesEverything() const { return everything_; }
    const NameFolding& folding() const { return folding_; }

private:
    FileMask() = default;

    // One step of a wildcard pattern, matched against the folded name. Literal characters
    // are kept folded; a set keeps its ranges as written and admits a character when it or
    // its upper case lies in one, so "[A-Z]" and "[a-z]" admit the same names.
    struct Step {
        enum Kind { Literal, AnyOne, AnyRun, Set } kind = Literal;
        char32_t character = 0;
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };
    using Pattern = std::vector<Step>;
    static Pattern parse(const std::u32string& text);
    static bool matchesPattern(const Pattern& pattern, const std::u32string& name);

    NameFolding folding_;
    bool everything_ = false;
    bool withoutSuffix_ = false;          // names that have no suffix (sameTypeAs)
    std::vector<std::string> suffixKeys_; // folded, each starting with its dot
    std::vector<Pattern> patterns_;
};

} // namespace dresk
