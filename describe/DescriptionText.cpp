#include "describe/DescriptionText.h"

#include "base/Ascii.h"
#include "base/CharacterKind.h"
#include "text/CodePageDetection.h"
#include "text/CodePages.h"
#include "text/LetterCase.h"
#include "text/Utf8.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace dresk {

namespace {

const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// ---------------------------------------------------------------------------------------------
// Decoding

bool isUtf8Name(const std::string& name) {
    std::string squeezed;
    for (char ch : name) {
        if (ch != '-' && ch != '_') {
            squeezed += asciiUpper(ch);
        }
    }
    return squeezed == "UTF8";
}

// A text with a byte the code page does not define (0x98 in CP1251) cannot be converted as a
// whole; then each byte is converted on its own, and one without a character becomes U+FFFD.
// ASCII stays ASCII, as in every code page a description may come in.
std::string decodeByteByByte(std::string_view bytes, const std::string& codePage) {
    std::array<std::optional<std::string>, 128> high;
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
            continue;
        }
        auto& slot = high[c - 0x80];
        if (!slot) {
            slot = convertCodePage(std::string_view(&ch, 1), codePage, "UTF-8");
            if (!slot || slot->empty()) {
                slot = kReplacement;
            }
        }
        out += *slot;
    }
    return out;
}

std::string decodeIn(std::string_view bytes, const std::string& codePage) {
    // Text that claims to be UTF-8 is taken as it is, except that a byte which starts no valid
    // sequence is shown as U+FFFD. (iconv would pass such bytes untouched, as UTF-8 to UTF-8
    // is no conversion at all.)
    if (isUtf8Name(codePage)) {
        return repairUtf8(bytes);
    }
    if (auto converted = convertCodePage(bytes, codePage, "UTF-8")) {
        return *converted;
    }
    return decodeByteByByte(bytes, codePage);
}

// ---------------------------------------------------------------------------------------------
// Codes

bool byteIn(std::string_view s, std::size_t i, unsigned char low, unsigned char high) {
    if (i >= s.size()) {
        return false;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    return c >= low && c <= high;
}

bool isAsciiDigit(std::string_view s, std::size_t i) {
    return byteIn(s, i, '0', '9');
}

bool isHexDigit(std::string_view s, std::size_t i) {
    return isAsciiDigit(s, i) || byteIn(s, i, 'A', 'F') || byteIn(s, i, 'a', 'f');
}

// Bytes of the character at i, at least one.
std::size_t characterLength(std::string_view s, std::size_t i) {
    if (i >= s.size()) {
        return 0;
    }
    const std::size_t length = utf8SequenceLength(s, i);
    return length == 0 ? 1 : length;
}

// An escape sequence at s[i] (ESC): how far it reaches, and how many columns it moves on when
// it is a cursor-forward.
struct Escape {
    std::size_t end;
    std::size_t forward = 0;
};

Escape readEscape(std::string_view s, std::size_t i) {
    ++i;
    if (i >= s.size()) {
        return {i};
    }
    const char kind = s[i];
    if (kind == '[') {
        // Control sequence: parameter bytes, intermediate bytes, one final byte. An unfinished
        // one ends where a byte of another kind starts.
        ++i;
        const std::size_t parameters = i;
        while (byteIn(s, i, 0x30, 0x3F)) {
            ++i;
        }
        const std::string_view given = s.substr(parameters, i - parameters);
        const std::size_t intermediates = i;
        while (byteIn(s, i, 0x20, 0x2F)) {
            ++i;
        }
        if (!byteIn(s, i, 0x40, 0x7E)) {
            return {i};
        }
        const char final = s[i++];
        if (final != 'C' || i - 1 != intermediates) {
            return {i};
        }
        std::size_t columns = 0;
        for (char digit : given.substr(0, given.find(';'))) {
            if (digit < '0' || digit > '9') {
                return {i}; // a private form: no cursor movement of ours
            }
            columns = std::min<std::size_t>(columns * 10 + static_cast<std::size_t>(digit - '0'),
                                            kCursorForwardLimit);
        }
        return {i, columns == 0 ? 1 : columns};
    }
    if (kind == ']') {
        // Operating system command: up to BEL or ESC \, but never past the line.
        ++i;
        while (i < s.size() && s[i] != '\x07' && s[i] != '\x1B' && s[i] != '\n' && s[i] != '\r') {
            ++i;
        }
        if (i < s.size() && s[i] == '\x07') {
            ++i;
        } else if (s.substr(i, 2) == "\x1B\\") {
            i += 2;
        }
        return {i};
    }
    if (byteIn(s, i, 0x20, 0x2F)) {
        // Character set and similar: intermediates, then one final byte.
        while (byteIn(s, i, 0x20, 0x2F)) {
            ++i;
        }
        return {byteIn(s, i, 0x30, 0x7E) ? i + 1 : i};
    }
    // Two-byte forms (ESC 7, ESC 8, ESC D, ESC M, ESC c, ...); ESC before anything else is a
    // stray byte and goes alone.
    if (byteIn(s, i, 0x40, 0x5F) || kind == '7' || kind == '8' || kind == '=' || kind == '>' ||
        kind == 'c') {
        return {i + 1};
    }
    return {i};
}

// PCBoard @Xnn (colour) and @MACRO@, Wildcat @nn@: how many bytes the code at s[i] ('@') takes,
// 0 when none starts there.
std::size_t atCodeLength(std::string_view s, std::size_t i) {
    if (s.substr(i + 1, 1) == "X" && isHexDigit(s, i + 2) && isHexDigit(s, i + 3)) {
        return 4;
    }
    if (isHexDigit(s, i + 1) && isHexDigit(s, i + 2) && s.substr(i + 3, 1) == "@") {
        return 4;
    }
    static constexpr std::string_view kMacros[] = {"@BEEP@", "@CLS@",  "@MORE@", "@PAUSE@",
                                                   "@POFF@", "@PON@",  "@QOFF@", "@QON@",
                                                   "@WAIT@", "@XOFF@", "@XON@"};
    for (std::string_view macro : kMacros) {
        if (s.substr(i, macro.size()) == macro) {
            return macro.size();
        }
    }
    return 0;
}

// A colour code that lost its ESC on the way: "[0;36m", "[1m".
std::size_t bareColourLength(std::string_view s, std::size_t i) {
    std::size_t j = i + 1;
    bool digit = false;
    while (j < s.size() && (isAsciiDigit(s, j) || s[j] == ';') && j - i <= 12) {
        digit = digit || isAsciiDigit(s, j);
        ++j;
    }
    return digit && s.substr(j, 1) == "m" ? j + 1 - i : 0;
}

// Pipe colour codes |00 to |23. |1.0, |2001 or |10,5 are text.
std::size_t pipeCodeLength(std::string_view s, std::size_t i) {
    if (!isAsciiDigit(s, i + 1) || !isAsciiDigit(s, i + 2)) {
        return 0;
    }
    const int value = (s[i + 1] - '0') * 10 + (s[i + 2] - '0');
    if (value > 23 || isAsciiDigit(s, i + 3)) {
        return 0;
    }
    if ((s.substr(i + 3, 1) == "." || s.substr(i + 3, 1) == ",") && isAsciiDigit(s, i + 4)) {
        return 0;
    }
    return 3;
}

// ---------------------------------------------------------------------------------------------
// The short line

// Signs that draw rather than write: arrows, technical signs, box drawing, blocks, geometric
// shapes, dingbats, Braille, the legacy computing symbols, pictographs; private-use glyphs of
// art fonts; U+FFFD, which stands for a byte that was no character.
bool isArt(char32_t c) {
    return (c >= 0x2190 && c <= 0x21FF) || (c >= 0x2300 && c <= 0x23FF) ||
           (c >= 0x2500 && c <= 0x27BF) || (c >= 0x27F0 && c <= 0x28FF) ||
           (c >= 0x2900 && c <= 0x297F) || (c >= 0x2B00 && c <= 0x2BFF) ||
           (c >= 0xE000 && c <= 0xF8FF) || (c >= 0x1F000 && c <= 0x1FBFF) || c == 0x2022 ||
           c == 0x2219 || c == 0x00B7 || c == 0xFFFD;
}

bool isBlankLike(char32_t c) {
    return c < 0x20 || c == 0x7F || characterKind(c) == CharacterKind::Blank;
}

bool isLetter(char32_t c) {
    return characterKind(c) == CharacterKind::Letter;
}

bool isDigit(char32_t c) {
    return characterKind(c) == CharacterKind::Number;
}

bool isSign(char32_t c) {
    return c != ' ' && !isLetter(c) && !isDigit(c);
}

// Fillers in a run of signs [begin, end): three or more of one sign, or of two signs in turn,
// become blanks. "..." glued to the word before it and ending it is an ellipsis and stays.
void blankFillers(std::u32string& line, std::size_t begin, std::size_t end) {
    std::vector<bool> filler(end - begin, false);
    auto mark = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            filler[k - begin] = true;
        }
    };
    for (std::size_t i = begin; i < end;) {
        std::size_t j = i + 1;
        while (j < end && line[j] == line[i]) {
            ++j;
        }
        const bool ellipsis = line[i] == U'.' && j - i == 3 && i > 0 && line[i - 1] != U' ' &&
                              (j == line.size() || line[j] == U' ');
        if (j - i >= 3 && !ellipsis) {
            mark(i, j);
        }
        i = j;
    }
    // Two signs in turn: each sign equals the one two places before it.
    for (std::size_t i = begin; i + 2 < end;) {
        if (line[i] == line[i + 1] || line[i + 2] != line[i]) {
            ++i;
            continue;
        }
        std::size_t j = i + 3;
        while (j < end && line[j] == line[j - 2]) {
            ++j;
        }
        mark(i, j);
        i = j - 1;
    }
    for (std::size_t k = begin; k < end; ++k) {
        if (filler[k - begin]) {
            line[k] = U' ';
        }
    }
}

// Tokens of signs alone that still mean something in a sentence.
bool isMeaningfulSigns(std::u32string_view token) {
    static constexpr std::u32string_view kKept[] = {U"--",  U"->",  U"<-",  U"=>", U"<->", U":)",
                                                    U":-)", U";)",  U";-)", U":(", U":-(", U"&&",
                                                    U"+/-", U"...", U"(!)", U"(?)"};
    for (std::u32string_view kept : kKept) {
        if (token == kept) {
            return true;
        }
    }
    return false;
}

// Decoration glued to a word: "-=[Title]=-", "<<Title>>". Only runs of two or more signs that
// hold a drawing sign are taken off, so "C++", "Hello!!" or "(c)" stay as they are.
bool isDecoration(std::u32string_view run) {
    static constexpr std::u32string_view kDrawing = U"=~*<>[]{}|_#";
    static constexpr std::u32string_view kAllowed = U"-=~*<>[]{}|_#:.";
    if (run.size() < 2) {
        return false;
    }
    bool drawing = false;
    for (char32_t c : run) {
        if (kAllowed.find(c) == std::u32string_view::npos) {
            return false;
        }
        drawing = drawing || kDrawing.find(c) != std::u32string_view::npos;
    }
    return drawing;
}

std::u32string_view stripDecoration(std::u32string_view token) {
    std::size_t front = 0;
    while (front < token.size() && isSign(token[front])) {
        ++front;
    }
    std::size_t back = token.size();
    while (back > front && isSign(token[back - 1])) {
        --back;
    }
    if (front == token.size()) {
        return token; // signs alone: judged as a whole
    }
    // A frame's '|' glued to the word inside it goes too.
    if (front == 1 && token.front() == U'|') {
        token.remove_prefix(1);
        front = 0;
        back -= 1;
    }
    if (back + 1 == token.size() && token.back() == U'|') {
        token.remove_suffix(1);
    }
    if (isDecoration(token.substr(0, front))) {
        token.remove_prefix(front);
        back -= front;
    }
    if (isDecoration(token.substr(back))) {
        token.remove_suffix(token.size() - back);
    }
    return token;
}

enum class TokenKind { Word, Neutral, Art, Dropped };

struct Token {
    std::u32string_view text;
    TokenKind kind = TokenKind::Neutral;
    std::size_t letters = 0;
    std::size_t signs = 0;
    bool single = false; // one character alone, a possible piece of a banner or a frame
};

Token classify(std::u32string_view text) {
    Token token{text};
    std::size_t digits = 0;
    // How often the most frequent letter comes: a word is no letter over and over.
    std::vector<std::pair<char32_t, std::size_t>> counts;
    std::size_t most = 0;
    for (char32_t c : text) {
        if (isLetter(c)) {
            ++token.letters;
            const char32_t folded = foldLetterCase(c);
            auto it = std::find_if(counts.begin(), counts.end(),
                                   [folded](const auto& count) { return count.first == folded; });
            if (it == counts.end()) {
                counts.emplace_back(folded, 0);
                it = counts.end() - 1;
            }
            most = std::max(most, ++it->second);
        } else if (isDigit(c)) {
            ++digits;
        } else {
            ++token.signs;
        }
    }
    token.single = text.size() == 1;
    const bool repeated =
        token.letters >= 2 &&
        (counts.size() == 1 || (token.letters >= 5 && most * 4 >= token.letters * 3));
    if (token.letters == 0 && digits == 0) {
        token.kind =
            token.single || isMeaningfulSigns(text) ? TokenKind::Neutral : TokenKind::Dropped;
    } else if (repeated && digits == 0) {
        token.kind = TokenKind::Art; // one letter over and over: pixels of a drawing
    } else if (token.letters >= 2 && !repeated && token.letters >= digits) {
        token.kind = TokenKind::Word;
    } else if (text.size() >= 4 && token.signs > token.letters + digits) {
        token.kind = TokenKind::Art;
    }
    return token;
}

// A sign standing alone that draws a frame rather than punctuates: any '|', and at either end
// of a line every sign but those that close or open a sentence.
bool isFrame(const Token& token, bool atEnd) {
    if (!token.single || token.letters != 0 || token.signs != 1) {
        return false;
    }
    const char32_t c = token.text.front();
    return c == U'|' || c == U'\u00A6' ||
           (atEnd && std::u32string_view(U"!?)(\"'").find(c) == std::u32string_view::npos);
}

// Blanks, drawing characters and runs of filler signs become spaces.
void blankArt(std::u32string& line) {
    for (char32_t& c : line) {
        if (isBlankLike(c) || isArt(c)) {
            c = U' ';
        }
    }
    for (std::size_t i = 0; i < line.size();) {
        if (!isSign(line[i])) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < line.size() && isSign(line[j])) {
            ++j;
        }
        blankFillers(line, i, j);
        i = j;
    }
}

// The space-separated tokens of line, each classified; three or more characters standing
// alone in a row spell a banner ("R E L E A S E") or dot a drawing (". . . ."), and are dropped.
std::vector<Token> tokensOf(std::u32string_view line) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] == U' ') {
            ++i;
            continue;
        }
        std::size_t j = line.find(U' ', i);
        if (j == std::u32string_view::npos) {
            j = line.size();
        }
        tokens.push_back(classify(stripDecoration(line.substr(i, j - i))));
        i = j;
    }
    for (std::size_t i = 0; i < tokens.size();) {
        std::size_t j = i;
        while (j < tokens.size() && tokens[j].single) {
            ++j;
        }
        if (j - i >= 3) {
            for (std::size_t k = i; k < j; ++k) {
                tokens[k].kind = TokenKind::Dropped;
            }
        }
        i = j == i ? i + 1 : j;
    }
    return tokens;
}

// Whether the letters of words outweigh what draws: tokens of art whole, and the signs of the
// rest.
bool wordsOutweighArt(const std::vector<Token>& tokens) {
    std::size_t words = 0;
    std::size_t art = 0;
    for (const Token& token : tokens) {
        switch (token.kind) {
        case TokenKind::Word:
            words += token.letters;
            break;
        case TokenKind::Neutral:
            art += token.signs;
            break;
        case TokenKind::Art:
        case TokenKind::Dropped:
            art += token.text.size();
            break;
        }
    }
    return words >= 2 && art <= words;
}

// The tokens joined by single spaces, without what frames the line at its ends (taken from
// the outside in) and without frames and dropped tokens inside it.
std::u32string joinWithoutFrames(const std::vector<Token>& tokens) {
    std::size_t first = 0;
    std::size_t last = tokens.size();
    for (;;) {
        if (first < last &&
            (tokens[first].kind == TokenKind::Dropped || isFrame(tokens[first], true))) {
            ++first;
        } else if (first < last && (tokens[last - 1].kind == TokenKind::Dropped ||
                                    isFrame(tokens[last - 1], true))) {
            --last;
        } else {
            break;
        }
    }
    std::u32string kept;
    for (std::size_t i = first; i < last; ++i) {
        const Token& token = tokens[i];
        if (token.kind == TokenKind::Dropped || isFrame(token, false)) {
            continue;
        }
        if (!kept.empty()) {
            kept += U' ';
        }
        kept.append(token.text);
    }
    return kept;
}

// The text a line keeps, or nothing when its words do not outweigh its art.
std::u32string cleanLine(std::u32string line) {
    blankArt(line);
    const std::vector<Token> tokens = tokensOf(line);
    if (!wordsOutweighArt(tokens)) {
        return {};
    }
    return joinWithoutFrames(tokens);
}

// At most maxLength characters: cut after the last whole word that leaves room for "...".
void cutToLength(std::u32string& text, std::size_t maxLength) {
    if (maxLength == 0 || text.size() <= maxLength) {
        return;
    }
    static constexpr std::u32string_view kEllipsis = U"...";
    if (maxLength <= kEllipsis.size()) {
        text.resize(maxLength);
        return;
    }
    const std::size_t room = maxLength - kEllipsis.size();
    // A blank at room or before it ends a whole word; so does the end of room when a blank
    // follows it.
    std::size_t cut = text[room] == U' ' ? room : text.rfind(U' ', room);
    if (cut == std::u32string::npos || cut == 0) {
        cut = room; // one word longer than the limit: cut inside it
    }
    text.resize(cut);
    static constexpr std::u32string_view kDangling = U" ,;:.-/(\u2013\u2014";
    while (!text.empty() && kDangling.find(text.back()) != std::u32string_view::npos) {
        text.pop_back();
    }
    text.append(kEllipsis);
}

} // namespace

DecodedDescription decodeDescriptionText(std::string_view bytes, const std::string& codePage) {
    const DizChoice choice = readDizChoice(codePage);
    const std::string asked = choice.page.empty() ? CodePages::localeCodeSet() : choice.page;
    // UTF-16 before Ctrl-Z is looked for: its bytes may hold 0x1A in any character.
    for (const auto& [mark, name] :
         {std::pair<std::string_view, const char*>{"\xFF\xFE", "UTF-16LE"},
          {"\xFE\xFF", "UTF-16BE"}}) {
        if (bytes.starts_with(mark)) {
            if (auto text = convertCodePage(bytes.substr(2), name, "UTF-8")) {
                text->resize(std::min(text->size(), text->find('\x1A')));
                return {std::move(*text), name};
            }
        }
    }
    bytes = bytes.substr(0, bytes.find('\x1A'));
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return {repairUtf8(bytes.substr(3)), "UTF-8"};
    }
    const bool ascii = isAscii(bytes);
    if (!ascii && isValidUtf8(bytes)) {
        return {std::string(bytes), "UTF-8"};
    }
    if (choice.automatic && !ascii) {
        if (std::optional<std::string> found = detectCyrillicCodePage(bytes)) {
            return {decodeIn(bytes, *found), *found};
        }
    }
    if (isUtf8Name(asked) && !ascii) {
        // Not UTF-8 at all: these files were written under DOS.
        return {decodeIn(bytes, "CP437"), "CP437"};
    }
    return {decodeIn(bytes, asked), asked};
}

std::string plainDescriptionText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t column = 0;
    auto blanks = [&](std::size_t count) {
        out.append(count, ' ');
        column += count;
    };
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0x1B) {
            const Escape escape = readEscape(s, i);
            blanks(escape.forward);
            i = escape.end;
        } else if (c == '\r' || c == '\n') {
            out += '\n';
            column = 0;
            i += c == '\r' && s.substr(i + 1, 1) == "\n" ? 2 : 1;
        } else if (c == '\t') {
            blanks(8 - column % 8);
            ++i;
        } else if (c == 0x01) {
            // Ctrl-A and the letter, digit or sign of its attribute.
            i += byteIn(s, i + 1, 0x21, 0x7E) ? 2 : 1;
        } else if (c == 0x03) {
            // WWIV: Ctrl-C and a colour digit.
            i += isAsciiDigit(s, i + 1) ? 2 : 1;
        } else if (c == 0x16) {
            // Avatar: Ctrl-V Ctrl-A and an attribute, Ctrl-V Ctrl-H and a row and a column, or
            // Ctrl-V and one command.
            const std::size_t command = i + 1;
            const std::size_t operands = s.substr(command, 1) == "\x01"   ? 1
                                         : s.substr(command, 1) == "\x08" ? 2
                                                                          : 0;
            i = std::min(s.size(), command + 1);
            for (std::size_t k = 0; k < operands; ++k) {
                i += characterLength(s, i);
            }
        } else if (c == 0x19) {
            // Avatar: Ctrl-Y, a character and how often to repeat it; art.
            i += 1;
            i += characterLength(s, i);
            i += characterLength(s, i);
        } else if (c < 0x20 || c == 0x7F) {
            ++i;
        } else if (c == 0xC2 && byteIn(s, i + 1, 0x80, 0x9F)) {
            i += 2; // a C1 control character
        } else if (const std::size_t code = c == '@'   ? atCodeLength(s, i)
                                            : c == '|' ? pipeCodeLength(s, i)
                                            : c == '[' ? bareColourLength(s, i)
                                                       : 0;
                   code != 0) {
            i += code;
        } else {
            const std::size_t length = characterLength(s, i);
            out.append(s.substr(i, length));
            ++column;
            i += length;
        }
    }
    return out;
}

std::string descriptionLine(std::string_view decoded, std::size_t maxLength) {
    const std::string plain = plainDescriptionText(decoded);
    std::u32string line;
    const std::string_view rest = plain;
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t end = rest.find('\n', start);
        if (end == std::string_view::npos) {
            end = rest.size();
        }
        const std::u32string kept =
            cleanLine(decodeUtf8(rest.substr(start, end - start), InvalidUtf8::Replace));
        if (!kept.empty()) {
            if (!line.empty()) {
                line += U' ';
            }
            line += kept;
        }
        // No more lines are needed once the line is longer than it may be.
        if (maxLength != 0 && line.size() > maxLength) {
            break;
        }
        start = end + 1;
    }
    // A drawing whose only text is its artist's tag has no description.
    std::size_t drawn = 0;
    for (char32_t c : decodeUtf8(plain, InvalidUtf8::Replace)) {
        drawn += isArt(c) ? 1 : 0;
    }
    std::size_t letters = 0;
    for (char32_t c : line) {
        letters += isLetter(c) ? 1 : 0;
    }
    if (std::count(line.begin(), line.end(), U' ') <= 1 && drawn >= 20 * letters) {
        return std::string();
    }
    cutToLength(line, maxLength);
    return encodeUtf8(line);
}

std::string cleanDescriptionText(std::string_view bytes, const std::string& codePage,
                                 std::size_t maxLength) {
    return descriptionLine(decodeDescriptionText(bytes, codePage).text, maxLength);
}

} // namespace dresk
