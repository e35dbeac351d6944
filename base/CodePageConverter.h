#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dresk {

// Converts text from one code set to another, both named as dresk.ini names them ("CP866",
// "WINDOWS-1251", "KOI8-R", "UTF-8"; letter case and hyphens do not count). Strict: a path
// changed by a look-alike would name another file, so nothing is guessed. On POSIX systems
// iconv converts and knows every name it has; on Windows the system's code pages do, by their
// usual names and "CP" with the number (see base/win32/CodePageNames.h).
class CodePageConverter {
public:
    // A converter that knows neither name converts nothing (valid() is false).
    CodePageConverter(const std::string& from, const std::string& to);
    ~CodePageConverter();
    CodePageConverter(CodePageConverter&&) noexcept;
    CodePageConverter& operator=(CodePageConverter&&) noexcept;

    bool valid() const { return state_ != nullptr; }

    // The text in the target code set; nothing when a character has no place in it, when the
    // input is not valid in the source (a byte the page leaves undefined, a sequence cut
    // short), or when the converter is not valid. A stateful target is closed, so that each
    // result stands alone. Converting one character asks whether the target holds it.
    std::optional<std::string> convert(std::string_view text);

    // Whether texts can be converted from name to UTF-8 and back: both directions are needed,
    // since texts are read from a code page and written to it.
    static bool knows(const std::string& name);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace dresk
