#pragma once

#include "text/Transliteration.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dresk {

// Converts between the code sets of the program's texts. File and directory paths are bytes
// in the file system's code set, which is the locale's; the processor gets them in "OEM".
// Descriptions are typed text and go to the processor in "ANSI". Echo names keep the bytes
// of the configuration, and paths read from dresk.ini the bytes written there. The windows
// decode all of these to show them and never send what they decoded. Conversions go
// through the system's converter (base/CodePageConverter.h); between two spellings of one code
// set nothing is converted, so bytes that are not even valid in it pass exactly.
class CodePages {
public:
    // An empty name, or one the system does not know, is replaced by the system's code page of
    // the kind (base/SystemLocale.h: its "ANSI" or "OEM" page on Windows, the locale's code set
    // elsewhere); each unknown name is reported in problems as "key=value" (key "ansi" or
    // "oem").
    static CodePages create(const std::string& ansiName, const std::string& oemName,
                            std::vector<std::string>* problems = nullptr);
    // The same with the code page of the descriptions files carry (key "diz"): empty or
    // "auto" has it found for each file, the "OEM" one when it cannot be told.
    static CodePages create(const std::string& ansiName, const std::string& oemName,
                            const std::string& dizName, std::vector<std::string>* problems);

    // The code set of file names, as Qt sees them: the locale's, where a plain ASCII locale
    // counts as UTF-8; UTF-8 on Windows.
    static std::string localeCodeSet();

    const std::string& ansiName() const { return ansi_; }
    const std::string& oemName() const { return oem_; }
    const std::string& fileSystemName() const { return fileSystem_; }
    // The code page of descriptions: a name, or "auto:" and the page to fall back on (see
    // readDizChoice).
    std::string dizName() const;

    // Nothing when a character cannot be represented in the target code page.
    std::optional<std::string> ansiToOem(std::string_view text) const;
    // A path of the file system for the processor: from the locale's code set to "OEM".
    std::optional<std::string> pathToOem(std::string_view path) const;
    std::optional<std::string> ansiToUtf8(std::string_view text) const;
    std::optional<std::string> utf8ToAnsi(std::string_view text) const;
    // Text that came from a file, in "ANSI" with the nearest characters it has: never refused
    // (see adaptToCodePage).
    AdaptedText adaptUtf8ToAnsi(std::string_view text) const;
    // The first character of typed text that "ANSI" cannot hold, for the message refusing it.
    std::optional<UnwritableCharacter> firstUnwritableInAnsi(std::string_view text) const;

private:
    CodePages(std::string ansi, std::string oem, std::string fileSystem)
        : ansi_(std::move(ansi)), oem_(std::move(oem)), fileSystem_(std::move(fileSystem)) {}
    std::string ansi_;
    std::string oem_;
    std::string fileSystem_;
    std::string diz_;
    bool dizAutomatic_ = false;
};

// `[codepages] diz=auto`: the code page of each description is found from its bytes.
inline constexpr std::string_view kAutomaticDiz = "auto";

// What CodePages::dizName() says: whether to find the code page, and the page to read in (the
// one to fall back on when it is found).
struct DizChoice {
    bool automatic = false;
    std::string page;
};
DizChoice readDizChoice(std::string_view name);

// Whether name is a code page dresk can convert from and to, as dresk.ini may name it (no
// "//TRANSLIT" or other suffix).
bool isKnownCodePage(const std::string& name);

// Whether two names are spellings of one code set ("utf8", "UTF8" and "UTF-8"; letter case and
// hyphens do not count), so that a fast path does not depend on how dresk.ini spells a name.
bool sameCodeSet(std::string_view a, std::string_view b);

// Converts text from one code set to another; nothing when a character has no place in the
// target, the input is not valid in the source, or the system knows either name not.
std::optional<std::string> convertCodePage(std::string_view text, const std::string& from,
                                           const std::string& to);

} // namespace dresk
