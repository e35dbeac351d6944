// Runs real description files through the look-up as a sysop's uploads would meet it and
// reports how many give a line fit to send: no art, no codes, no runs of blanks, at most
// desclen characters. Not a test: the files are a corpus kept outside the repository.
//
//   describe-corpus [--desclen N] [--codepage NAME] [--lines] FILE...
//
// A FILES.BBS or DESCRIPT.ION (by its name's ending) counts once per entry; every other file
// is taken for a FILE_ID.DIZ and packed into a zip upload of its own. --lines prints every
// line found, tab-separated: verdict, length, source file (and entry), line.
#include "describe/ArchiveMaker.h"
#include "describe/OwnDescription.h"
#include "support/TempDir.h"

#include "base/Ascii.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace dresk;

// A file that cannot be opened reads as an empty string: a list then yields no entries, while
// another file still counts as one item, with an empty FILE_ID.DIZ.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lengths are taken from this decoded form, so a Cyrillic letter counts as one character although
// it fills two bytes in UTF-8.
std::u32string codePoints(const std::string& utf8) {
    return decodeUtf8(utf8, InvalidUtf8::Replace);
}

// The judge's own view of a line, written apart from the cleaner's rules on purpose.
std::string faults(const std::string& line, std::size_t desclen) {
    const std::u32string text = codePoints(line);
    std::string found;
    // Each fault is named once, joined by commas as in "long,art". The test for repeats is a
    // substring search, so no fault's name may be contained in another's.
    auto add = [&](const char* what) {
        if (found.find(what) == std::string::npos) {
            found += found.empty() ? what : std::string(",") + what;
        }
    };
    // A line of exactly desclen code points still passes.
    if (text.size() > desclen) {
        add("long");
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        // The range covers box drawing, block elements and geometric shapes. U+FFFD is the
        // replacement character, so a character lost in conversion counts against the line too.
        if ((c >= 0x2500 && c <= 0x25FF) || c == 0xFFFD) {
            add("art");
        }
        // C0 controls, DEL and C1 controls; a tab is among them.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            add("code");
        }
        if (c == U' ' && i + 1 < text.size() && text[i + 1] == U' ') {
            add("blanks");
        }
        // A view from position i onward, so the patterns below can start anywhere in the line
        // without copying it. Each one checks the size before it indexes.
        const std::u32string_view rest = std::u32string_view(text).substr(i);
        // Colour codes such as "@X1F". The mask keeps the argument within what isxdigit accepts,
        // and the comparisons with 0x80 then reject characters that only look like hex digits in
        // their low bits: U+0431 masks to 0x31, the digit 1.
        if (rest.size() >= 4 && rest[0] == U'@' && (rest[1] == U'X' || rest[1] == U'x') &&
            std::isxdigit(static_cast<int>(rest[2] & 0x7F)) &&
            std::isxdigit(static_cast<int>(rest[3] & 0x7F)) && rest[2] < 0x80 && rest[3] < 0x80) {
            add("code");
        }
        // Pipe codes from "|00" to "|29". A third digit rules the match out, so "|15" is a code
        // but "|150" is not.
        if (rest.size() >= 3 && rest[0] == U'|' && rest[1] >= U'0' && rest[1] <= U'2' &&
            rest[2] >= U'0' && rest[2] <= U'9' &&
            (rest.size() == 3 || rest[3] < U'0' || rest[3] > U'9')) {
            add("code");
        }
        // ANSI colour sequences, recognised without their escape character. In "[1;33m" k runs
        // over digits and semicolons and stops at 5, on the m; in "[1998]" it stops at the
        // bracket, and the text passes.
        if (rest.size() >= 3 && rest[0] == U'[' && rest[1] >= U'0' && rest[1] <= U'9') {
            std::size_t k = 1;
            while (k < rest.size() && ((rest[k] >= U'0' && rest[k] <= U'9') || rest[k] == U';')) {
                ++k;
            }
            if (k < rest.size() && rest[k] == U'm') {
                add("code");
            }
        }
        // ASCII rules: three of one drawing sign, four dots, or two signs in turn.
        static const std::u32string_view kRule = U"-=_*~#+<>/\\|";
        if (rest.size() >= 3 && kRule.find(rest[0]) != std::u32string_view::npos &&
            rest[1] == rest[0] && rest[2] == rest[0]) {
            add("rule");
        }
        if (rest.size() >= 4 && rest.substr(0, 4) == U"....") {
            add("rule");
        }
        // Two differing signs repeated, as in "-=-=" or "*.*.". The first must be a drawing sign,
        // while the second may also be a dot or colon. Runs of one sign are left to the tests
        // above.
        if (rest.size() >= 4 && rest[0] != rest[1] && rest[2] == rest[0] && rest[3] == rest[1] &&
            kRule.find(rest[0]) != std::u32string_view::npos &&
            (kRule.find(rest[1]) != std::u32string_view::npos || rest[1] == U'.' ||
             rest[1] == U':')) {
            add("rule");
        }
    }
    return found;
}

// Names at the start of a list's lines, as far as they look like file names.
std::vector<std::string> listedNames(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        std::string line = list.substr(start, end - start);
        // When the last line has no newline, end is the list's size, so start passes it and the
        // loop ends after this line.
        start = end + 1;
        // An indented line carries on the description above it and names no file. 0x1A is the DOS
        // end-of-file mark.
        if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '\x1A') {
            continue;
        }
        std::string name;
        // Quotes let a name contain spaces; without a closing quote the line is skipped.
        if (line[0] == '"') {
            const std::size_t close = line.find('"', 1);
            if (close == std::string::npos) {
                continue;
            }
            name = line.substr(1, close - 1);
        } else {
            // The carriage return is a stop as well, since lines are split at the newline only. If
            // none of the stops occurs, the whole line is the name.
            name = line.substr(0, line.find_first_of(" \t\r"));
        }
        // The name becomes a file in the temporary directory, so it may hold no slash, and the
        // leading letter or digit rules out "." and "..". The emptiness test must come first
        // because name[0] is read last.
        const bool fileName =
            !name.empty() && name.size() <= 64 && name.find('/') == std::string::npos &&
            std::all_of(name.begin(), name.end(),
                        [](char ch) {
                            return std::isalnum(static_cast<unsigned char>(ch)) ||
                                   std::string_view("._-~$!#%&'()@^{}+ ").find(ch) !=
                                       std::string_view::npos;
                        }) &&
            std::isalnum(static_cast<unsigned char>(name[0]));
        // A name listed twice is judged once, compared with case, and the order of the list is
        // kept.
        if (fileName && std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    return names;
}

// Every item raises items, and then either empty or the list of lengths; fit counts the faultless
// among the latter. Lines found but faulty are thus items - empty - fit.
struct Tally {
    std::size_t items = 0;
    std::size_t empty = 0;
    std::size_t fit = 0;
    std::vector<std::size_t> lengths;

    // Sorts the lengths in place, which both the percentiles and the longest value below rely on.
    void report(const char* what, std::size_t desclen) {
        std::sort(lengths.begin(), lengths.end());
        // Takes the element at q times the count, rounded down. With four lengths the median is
        // index 2 and the 90th percentile index 3 (from 3.6).
        auto at = [&](double q) {
            return lengths.empty()
                       ? 0
                       : lengths[std::min(
                             lengths.size() - 1,
                             static_cast<std::size_t>(q * static_cast<double>(lengths.size())))];
        };
        std::printf("%s: %zu; a line fit to send (no art, no codes, no runs of blanks, at most %zu "
                    "characters): %zu (%.1f %%); no line (all art or nothing): %zu; of the lines "
                    "found: median %zu, 90th percentile %zu, longest %zu characters\n",
                    what, items, desclen, fit,
                    items == 0 ? 0.0
                               : 100.0 * static_cast<double>(fit) / static_cast<double>(items),
                    empty, at(0.5), at(0.9), lengths.empty() ? 0 : lengths.back());
    }
};

} // namespace

int main(int argc, char** argv) {
    std::size_t desclen = kDefaultDescriptionLength;
    std::string codePage = "CP437";
    bool lines = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--desclen" && i + 1 < argc) {
            desclen = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--codepage" && i + 1 < argc) {
            codePage = argv[++i];
        } else if (arg == "--lines") {
            lines = true;
        } else {
            files.push_back(arg);
        }
    }
    Tally diz;
    Tally entries;
    // Shared by both kinds of input, so that they are measured alike; only the tally and the label
    // differ.
    auto judge = [&](Tally& tally, const DescribeResult& result, const std::string& label) {
        ++tally.items;
        const std::string line = result.description ? result.description->text : std::string();
        const std::string wrong = faults(line, desclen);
        // An empty line has no faults either, so emptiness is tested first; otherwise it would
        // count as fit.
        if (line.empty()) {
            ++tally.empty;
        } else {
            tally.lengths.push_back(codePoints(line).size());
            if (wrong.empty()) {
                ++tally.fit;
            }
        }
        if (lines) {
            std::printf("%s\t%zu\t%s\t%s\n",
                        line.empty() ? "NONE" : (wrong.empty() ? "ok" : wrong.c_str()),
                        codePoints(line).size(), label.c_str(), line.c_str());
        }
    };
    // Each corpus file gets a directory of its own, so one list cannot describe the entries of
    // another.
    for (const std::string& file : files) {
        const std::string bytes = readAll(file);
        dresk::test::TempDir dir;
        // Only the ending counts, in either case, so a corpus can hold many lists under names such
        // as "old-files.bbs".
        const bool filesBbs = endsWithIgnoringAsciiCase(file, "FILES.BBS");
        const bool descriptIon = endsWithIgnoringAsciiCase(file, "DESCRIPT.ION");
        if (filesBbs || descriptIon) {
            // The list is stored under its plain name, whatever prefix the corpus file has, and
            // before the look-ups that need it beside the entry.
            dresk::test::writeFile(dir.file(filesBbs ? "FILES.BBS" : "DESCRIPT.ION"), bytes);
            for (const std::string& name : listedNames(bytes)) {
                if (equalsIgnoringAsciiCase(name, "FILES.BBS") ||
                    equalsIgnoringAsciiCase(name, "DESCRIPT.ION")) {
                    continue; // the list itself
                }
                dresk::test::writeFile(dir.file(name), "x");
                judge(entries,
                      findOwnDescription(dir.file(name), codePage,
                                         ArchiveHelper{findArchiveHelper()}, nullptr, desclen),
                      file + " " + name);
            }
            continue;
        }
        // The archive has the same name for every corpus file, and a second member makes it
        // resemble an ordinary upload. The label passed to judge keeps the real source path.
        dresk::test::writeArchive(dir.file("upload.zip"), dresk::test::kZip,
                                  {{"FILE_ID.DIZ", bytes}, {"program.exe", "MZ"}});
        judge(diz,
              findOwnDescription(dir.file("upload.zip"), codePage,
                                 ArchiveHelper{findArchiveHelper()}, nullptr, desclen),
              file);
    }
    diz.report("FILE_ID.DIZ", desclen);
    entries.report("list entries", desclen);
    // The verdicts do not affect the exit status; they appear only in the output.
    return 0;
}
