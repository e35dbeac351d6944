/*
 * Settles the code pages that the program's texts are in and converts between them.
 * CodePages::create() passes the configured names through resolve(), and the member conversions
 * then work from the settled names, so they need no fallback of their own. Most go through
 * convertCodePage(), which copies the text when both names mean one code set and otherwise builds
 * a converter for that call. The page of descriptions travels as one string, written by dizName()
 * and taken apart by readDizChoice().
 */
#include "text/CodePages.h"

#include "base/Ascii.h"
#include "base/CodePageConverter.h"
#include "base/SystemLocale.h"

namespace dresk {

bool sameCodeSet(std::string_view a, std::string_view b) {
    // Gives the next byte that counts, in upper case, or -1 at the end. The cast to unsigned char
    // keeps a byte of 0xFF from looking like that -1. For "utf8" and "UTF-8" the hyphen is
    // skipped, 8 meets 8, and both then give -1 together.
    auto next = [](std::string_view s, std::size_t& i) -> int {
        while (i < s.size() && s[i] == '-') {
            ++i;
        }
        return i < s.size() ? static_cast<unsigned char>(asciiUpper(s[i++])) : -1;
    };
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        const int ca = next(a, i);
        const int cb = next(b, j);
        if (ca != cb) {
            return false;
        }
        if (ca == -1) {
            return true;
        }
    }
}

namespace {

// The system's own code page for a key: its "ANSI" one for texts, its "OEM" one otherwise.
std::string systemCodeSet(std::string_view key) {
    return key == "ansi" ? systemAnsiCodeSet() : systemOemCodeSet();
}

// An empty name is a normal choice and is not reported; only an unknown one is, and problems may
// be null.
std::string resolve(const std::string& name, const char* key, std::vector<std::string>* problems) {
    if (name.empty()) {
        return systemCodeSet(key);
    }
    // A suffix such as "//TRANSLIT" or "//IGNORE" would make conversions quietly lossy, and
    // a path the processor receives must be exactly the file's name or nothing.
    if (!isKnownCodePage(name)) {
        if (problems != nullptr) {
            problems->push_back(std::string(key) + "=" + name);
        }
        return systemCodeSet(key);
    }
    return name;
}

} // namespace

bool isKnownCodePage(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && CodePageConverter::knows(name);
}

CodePages CodePages::create(const std::string& ansiName, const std::string& oemName,
                            std::vector<std::string>* problems) {
    std::string ansi = resolve(ansiName, "ansi", problems);
    std::string oem = resolve(oemName, "oem", problems);
    return CodePages(std::move(ansi), std::move(oem), localeCodeSet());
}

CodePages CodePages::create(const std::string& ansiName, const std::string& oemName,
                            const std::string& dizName, std::vector<std::string>* problems) {
    CodePages pages = create(ansiName, oemName, problems);
    if (dizName.empty() || equalsIgnoringAsciiCase(dizName, kAutomaticDiz)) {
        pages.dizAutomatic_ = true;
    } else {
        // For an unknown name resolve() returns the system's page, which differs from dizName.
        // Leaving diz_ empty makes dizName() answer with oem_, the page settled for this object,
        // instead of the system's.
        const std::string diz = resolve(dizName, "diz", problems);
        // An unknown name falls back to the "OEM" code page, the usual one of these files.
        pages.diz_ = diz == dizName ? diz : std::string();
    }
    return pages;
}

std::string CodePages::dizName() const {
    if (dizAutomatic_)
        return std::string(kAutomaticDiz) + ":" + oem_;
    return diz_.empty() ? oem_ : diz_;
}

// "auto:CP866" gives true and "CP866"; "CP1251" gives false and "CP1251". The prefix must match
// exactly, which dizName() ensures by writing kAutomaticDiz itself, however the setting was
// spelled.
DizChoice readDizChoice(std::string_view name) {
    const std::string prefix = std::string(kAutomaticDiz) + ":";
    if (name.starts_with(prefix))
        return {true, std::string(name.substr(prefix.size()))};
    return {false, std::string(name)};
}

std::string CodePages::localeCodeSet() {
    return fileNameCodeSet();
}

std::optional<std::string> CodePages::ansiToOem(std::string_view text) const {
    return convertCodePage(text, ansi_, oem_);
}

std::optional<std::string> CodePages::pathToOem(std::string_view path) const {
    return convertCodePage(path, fileSystem_, oem_);
}

std::optional<std::string> CodePages::ansiToUtf8(std::string_view text) const {
    return convertCodePage(text, ansi_, "UTF-8");
}

std::optional<std::string> CodePages::utf8ToAnsi(std::string_view text) const {
    return convertCodePage(text, "UTF-8", ansi_);
}

AdaptedText CodePages::adaptUtf8ToAnsi(std::string_view text) const {
    // The "ANSI" name was checked when the settings were read.
    return adaptToCodePage(text, ansi_).value_or(AdaptedText{std::string(), !text.empty()});
}

std::optional<UnwritableCharacter> CodePages::firstUnwritableInAnsi(std::string_view text) const {
    return firstUnwritableCharacter(text, ansi_);
}

std::optional<std::string> convertCodePage(std::string_view text, const std::string& from,
                                           const std::string& to) {
    if (sameCodeSet(from, to)) {
        return std::string(text);
    }
    return CodePageConverter(from, to).convert(text);
}

} // namespace dresk
