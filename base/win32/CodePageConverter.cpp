#include "base/CodePageConverter.h"

#include "base/win32/CodePageNames.h"

#include <climits>
#include <windows.h>

namespace dresk {

struct CodePageConverter::State {
    unsigned from;
    unsigned to;
};

namespace {

bool isC1Control(wchar_t c) {
    return c >= 0x80 && c <= 0x9F;
}

bool isPrivateUse(wchar_t c) {
    return c >= 0xE000 && c <= 0xF8FF;
}

// Where Windows' table of a page has another character than iconv's for a byte. Windows' 21866
// is KOI8-RU, which has the Belarusian short u at 0xAE and 0xBE; KOI8-U, as dresk.ini means
// it and as iconv reads it, has box drawing there.
struct OtherCharacter {
    unsigned page;
    unsigned char byte;
    wchar_t windows;
    wchar_t ours;
};
constexpr OtherCharacter kOtherCharacters[] = {
    {21866, 0xAE, 0x045E, 0x255D},
    {21866, 0xBE, 0x040E, 0x256C},
};

// Characters that have no place in a page although Windows writes them: the C1 controls and
// private-use characters stand in its tables for bytes the page leaves undefined.
bool undefinedIn(wchar_t c, unsigned page) {
    if (page == CP_UTF8)
        return false;
    if (isPrivateUse(c) || (isC1Control(c) && !win32::controlsAreCharacters(page)))
        return true;
    for (const OtherCharacter& other : kOtherCharacters)
        if (other.page == page && other.windows == c)
            return true;
    return false;
}

bool isUtf16(unsigned page) {
    return page == win32::kUtf16LittleEndian || page == win32::kUtf16BigEndian;
}

// Whether each surrogate is half of a pair: a lone one is no character in any code set.
bool pairsSurrogates(std::wstring_view wide) {
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const wchar_t c = wide[i];
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == wide.size() || wide[i + 1] < 0xDC00 || wide[i + 1] > 0xDFFF)
                return false;
            ++i;
        }
    }
    return true;
}

std::optional<std::string> encodeUtf16(std::wstring_view wide, unsigned page) {
    if (!pairsSurrogates(wide))
        return std::nullopt;
    const bool little = page == win32::kUtf16LittleEndian;
    std::string out;
    out.reserve(wide.size() * 2);
    for (wchar_t c : wide) {
        const auto low = static_cast<char>(c & 0xFF);
        const auto high = static_cast<char>((c >> 8) & 0xFF);
        out += little ? low : high;
        out += little ? high : low;
    }
    return out;
}

std::optional<std::wstring> decodeUtf16(std::string_view bytes, unsigned page) {
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    const bool little = page == win32::kUtf16LittleEndian;
    std::wstring wide;
    wide.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        wide += static_cast<wchar_t>(little ? first | second << 8 : second | first << 8);
    }
    if (!pairsSurrogates(wide))
        return std::nullopt;
    return wide;
}

std::optional<std::string> encode(std::wstring_view wide, unsigned page) {
    if (wide.empty())
        return std::string();
    if (isUtf16(page))
        return encodeUtf16(wide, page);
    if (wide.size() > INT_MAX / 4)
        return std::nullopt;
    const int size = static_cast<int>(wide.size());
    if (page == CP_UTF8) {
        // UTF-8 takes no default character; a lone surrogate fails the call instead.
        const int needed = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size,
                                                 nullptr, 0, nullptr, nullptr);
        if (needed <= 0)
            return std::nullopt;
        std::string out(static_cast<std::size_t>(needed), '\0');
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, out.data(), needed,
                              nullptr, nullptr);
        return out;
    }
    std::wstring text(wide);
    for (wchar_t& c : text) {
        if (undefinedIn(c, page))
            return std::nullopt;
        for (const OtherCharacter& other : kOtherCharacters)
            if (other.page == page && other.ours == c)
                c = other.windows; // written as the byte it has in Windows' table
    }
    // Without best fit, a character the page lacks becomes the default character, and the
    // flag says so: that is a refusal, not a question mark.
    BOOL usedDefault = FALSE;
    const int needed = ::WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr,
                                             0, nullptr, &usedDefault);
    if (needed <= 0 || usedDefault)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, text.data(), size, out.data(), needed,
                          nullptr, &usedDefault);
    if (usedDefault)
        return std::nullopt;
    return out;
}

std::optional<std::wstring> decode(std::string_view bytes, unsigned page) {
    if (bytes.empty())
        return std::wstring();
    if (isUtf16(page))
        return decodeUtf16(bytes, page);
    if (bytes.size() > INT_MAX)
        return std::nullopt;
    const int size = static_cast<int>(bytes.size());
    // With this flag an invalid or cut short sequence fails the call (for UTF-8: overlong
    // forms, surrogates, values beyond U+10FFFF too) instead of becoming U+FFFD.
    const int needed =
        ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (needed <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), needed);
    if (page == CP_UTF8)
        return wide;
    for (wchar_t& c : wide) {
        const wchar_t read = c;
        for (const OtherCharacter& other : kOtherCharacters)
            if (other.page == page && other.windows == read)
                c = other.ours;
        if (c == read && isC1Control(c) && !win32::controlsAreCharacters(page))
            return std::nullopt;
    }
    // A page may read a byte as a look-alike of a character it does not hold; only a
    // character that is written back as the same bytes was really there.
    if (encode(wide, page) != bytes)
        return std::nullopt;
    return wide;
}

} // namespace

CodePageConverter::CodePageConverter(const std::string& from, const std::string& to) {
    const std::optional<unsigned> source = win32::codePageNumber(from);
    const std::optional<unsigned> target = win32::codePageNumber(to);
    if (source && target)
        state_ = std::make_unique<State>(State{*source, *target});
}

CodePageConverter::~CodePageConverter() = default;
CodePageConverter::CodePageConverter(CodePageConverter&&) noexcept = default;
CodePageConverter& CodePageConverter::operator=(CodePageConverter&&) noexcept = default;

bool CodePageConverter::knows(const std::string& name) {
    return win32::codePageNumber(name).has_value();
}

std::optional<std::string> CodePageConverter::convert(std::string_view text) {
    if (!state_)
        return std::nullopt;
    const std::optional<std::wstring> wide = decode(text, state_->from);
    if (!wide)
        return std::nullopt;
    return encode(*wide, state_->to);
}

} // namespace dresk
