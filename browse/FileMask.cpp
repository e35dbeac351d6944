#include "browse/FileMask.h"

#include "base/Paths.h"
#include "text/LetterCase.h"
#include "text/Utf8.h"

#include <algorithm>

namespace dresk {

std::vector<std::string> maskPatterns(std::string_view mask) {
    constexpr std::string_view blanks = " \t\n\v\f\r";
    std::vector<std::string> patterns;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(mask.find(';', start), mask.size());
        std::string_view part = mask.substr(start, end - start);
        const std::size_t first = part.find_first_not_of(blanks);
        if (first != std::string_view::npos)
            patterns.emplace_back(part.substr(first, part.find_last_not_of(blanks) + 1 - first));
        if (end == mask.size())
            return patterns;
        start = end + 1;
    }
}

FileMask::FileMask(std::string_view mask) {
    for (const std::string& pattern : maskPatterns(mask)) {
        if (pattern == "*" || pattern == "*.*") {
            everything_ = true;
        } else if (pattern.starts_with("*.") &&
                   pattern.find_first_of("*?[", 1) == std::string::npos) {
            std::string key;
            folding_.appendKey(std::string_view(pattern).substr(1), key);
            suffixKeys_.push_back(std::move(key));
        } else {
            patterns_.push_back(parse(folding_.decode(pattern)));
        }
    }
}

FileMask FileMask::sameTypeAs(std::string_view name) {
    FileMask mask;
    const std::string_view suffix = fileSuffix(name);
    if (suffix.empty()) {
        mask.withoutSuffix_ = true;
    } else {
        std::string key;
        mask.folding_.appendKey(name.substr(name.size() - suffix.size() - 1), key);
        mask.suffixKeys_.push_back(std::move(key));
    }
    return mask;
}

bool FileMask::matches(std::string_view name) const {
    if (everything_)
        return true;
    std::string key;
    folding_.appendKey(name, key);
    return matchesKey(key);
}

bool FileMask::matchesKey(std::string_view key) const {
    if (everything_)
        return true;
    for (const std::string& suffix : suffixKeys_)
        if (key.ends_with(suffix))
            return true;
    // The key holds a dot byte only where the name has a dot.
    if (withoutSuffix_) {
        const std::size_t dot = key.rfind('.');
        if (dot == std::string_view::npos || dot + 1 == key.size())
            return true;
    }
    if (patterns_.empty())
        return false;
    const std::u32string characters = decodeUtf8Form(key);
    for (const Pattern& pattern : patterns_)
        if (matchesPattern(pattern, characters))
            return true;
    return false;
}

FileMask::Pattern FileMask::parse(const std::u32string& text) {
    Pattern pattern;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char32_t c = text[at];
        if (c == U'*') {
            if (pattern.empty() || pattern.back().kind != Step::AnyRun)
                pattern.push_back({Step::AnyRun, 0, false, {}});
            continue;
        }
        if (c == U'?') {
            pattern.push_back({Step::AnyOne, 0, false, {}});
            continue;
        }
        if (c == U'[') {
            // A "]" right after the opening (or its "!") belongs to the set; a "[" that is
            // never closed is an ordinary character.
            std::size_t first = at + 1;
            const bool negated =
                first < text.size() && (text[first] == U'!' || text[first] == U'^');
            if (negated)
                ++first;
            std::size_t close = first < text.size() && text[first] == U']' ? first + 1 : first;
            while (close < text.size() && text[close] != U']')
                ++close;
            if (close < text.size()) {
                Step set{Step::Set, 0, negated, {}};
                for (std::size_t i = first; i < close;) {
                    if (i + 2 < close && text[i + 1] == U'-') {
                        set.ranges.emplace_back(text[i], text[i + 2]);
                        i += 3;
                    } else {
                        set.ranges.emplace_back(text[i], text[i]);
                        ++i;
                    }
                }
                pattern.push_back(std::move(set));
                at = close;
                continue;
            }
        }
        pattern.push_back({Step::Literal, foldLetterCase(c), false, {}});
    }
    return pattern;
}

namespace {

bool inRange(char32_t c, char32_t low, char32_t high) {
    return low <= c && c <= high;
}

} // namespace

bool FileMask::matchesPattern(const Pattern& pattern, const std::u32string& name) {
    auto admits = [](const Step& step, char32_t c) {
        switch (step.kind) {
        case Step::Literal:
            return step.character == c;
        case Step::AnyOne:
            return true;
        case Step::Set:
            for (const auto& [low, high] : step.ranges)
                if (inRange(c, low, high) || inRange(upperLetterCase(c), low, high))
                    return !step.negated;
            return step.negated;
        case Step::AnyRun:
            break;
        }
        return false;
    };
    // Each "*" first takes nothing and takes one more character whenever what follows it
    // fails; only the latest "*" needs to be revisited.
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t step = 0;
    std::size_t at = 0;
    std::size_t runStep = none;
    std::size_t runStart = 0;
    while (at < name.size()) {
        if (step < pattern.size()) {
            if (pattern[step].kind == Step::AnyRun) {
                runStep = step++;
                runStart = at;
                continue;
            }
            if (admits(pattern[step], name[at])) {
                ++step;
                ++at;
                continue;
            }
        }
        if (runStep == none)
            return false;
        step = runStep + 1;
        at = ++runStart;
    }
    while (step < pattern.size() && pattern[step].kind == Step::AnyRun)
        ++step;
    return step == pattern.size();
}

} // namespace dresk
