#include "text/CodePages.h"

#include "base/Ascii.h"
#include "text/IconvHandle.h"

#include <cctype>
#include <cerrno>
#include <langinfo.h>

namespace dresk {

bool sameCodeSet(std::string_view a, std::string_view b) {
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

bool knownToIconv(const std::string& name) {
    // The code page must work in both directions: texts are read from it and written to it.
    return IconvHandle(name, "UTF-8").valid() && IconvHandle("UTF-8", name).valid();
}

std::string resolve(const std::string& name, const char* key, std::vector<std::string>* problems) {
    if (name.empty()) {
        return CodePages::localeCodeSet();
    }
    // A suffix such as "//TRANSLIT" or "//IGNORE" would make conversions quietly lossy, and
    // a path the processor receives must be exactly the file's name or nothing.
    if (!isKnownCodePage(name)) {
        if (problems != nullptr) {
            problems->push_back(std::string(key) + "=" + name);
        }
        return CodePages::localeCodeSet();
    }
    return name;
}

} // namespace

bool isKnownCodePage(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && knownToIconv(name);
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

DizChoice readDizChoice(std::string_view name) {
    const std::string prefix = std::string(kAutomaticDiz) + ":";
    if (name.starts_with(prefix))
        return {true, std::string(name.substr(prefix.size()))};
    return {false, std::string(name)};
}

std::string CodePages::localeCodeSet() {
    const char* codeSet = nl_langinfo(CODESET);
    const std::string_view name = codeSet != nullptr ? codeSet : "";
    // Qt decodes file names as UTF-8 when the locale claims plain ASCII, so the program must
    // too, or names Qt shows would not be the names that reach the processor.
    if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII") {
        return "UTF-8";
    }
    return std::string(name);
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
    // The "ANSI" name was checked against iconv when the settings were read.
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
    IconvHandle handle(to, from);
    if (!handle.valid()) {
        return std::nullopt;
    }

    std::string out;
    // Most texts here are short and single-byte code pages keep their length; room for four
    // bytes per input byte plus a shift sequence makes regrowth rare.
    out.resize(text.size() * 4 + 16);
    // iconv's interface is not const-correct; it only reads through the input pointer.
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    std::size_t used = 0;

    auto step = [&](char** input, std::size_t* inputLeft) -> bool {
        for (;;) {
            char* outPtr = out.data() + used;
            std::size_t outLeft = out.size() - used;
            const std::size_t rc = iconv(handle.get(), input, inputLeft, &outPtr, &outLeft);
            used = out.size() - outLeft;
            if (rc != static_cast<std::size_t>(-1)) {
                // A positive count means characters were replaced by look-alikes; a file
                // path changed that way would name another file, so it counts as a failure.
                return rc == 0;
            }
            if (errno != E2BIG) {
                // EILSEQ: a character without a place in the target, or an invalid input
                // sequence; EINVAL: the input ends inside a character. Neither may be guessed.
                return false;
            }
            out.resize(out.size() * 2);
        }
    };

    if (!step(&in, &inLeft)) {
        return std::nullopt;
    }
    // Stateful targets need their closing shift sequence.
    if (!step(nullptr, nullptr)) {
        return std::nullopt;
    }
    out.resize(used);
    return out;
}

} // namespace dresk
