#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dresk {

// Converts between the two code pages of the program's texts: "ANSI" for settings,
// descriptions and echo names, "OEM" for file paths handed to the processor, and UTF-8
// for the windows. Conversions go through iconv.
class CodePages {
public:
    // A name that iconv does not know is replaced by the locale's code set; each such
    // replacement is reported in problems as "key=value" (key "ansi" or "oem").
    static CodePages create(const std::string& ansiName, const std::string& oemName,
                            std::vector<std::string>* problems = nullptr);

    // The locale's code set, as Qt sees file names: a plain ASCII locale counts as UTF-8.
    static std::string localeCodeSet();

    const std::string& ansiName() const { return ansi_; }
    const std::string& oemName() const { return oem_; }

    // Nothing when a character cannot be represented in the target code page.
    std::optional<std::string> ansiToOem(std::string_view text) const;
    std::optional<std::string> ansiToUtf8(std::string_view text) const;
    std::optional<std::string> utf8ToAnsi(std::string_view text) const;

private:
    CodePages(std::string ansi, std::string oem) : ansi_(std::move(ansi)), oem_(std::move(oem)) {}
    std::string ansi_;
    std::string oem_;
};

// Converts text from one iconv code set to another; nothing when a character has no place
// in the target or the input is not valid in the source.
std::optional<std::string> convertCodePage(std::string_view text, const std::string& from,
                                           const std::string& to);

} // namespace dresk
