#include "settings/IniText.h"
#include "settings/SettingsFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

namespace dresk::test {
namespace {

using namespace std::string_view_literals;

// Names the random files and writes draw from; reads look each of them up.
const std::vector<std::string> kSections = {"path", "options", "two words"};
const std::vector<std::string> kKeys = {"config", "last", "pref_fecho", "a b"};

// Bytes of values: blanks and quotes, which reading takes off the ends, the INI syntax,
// a NUL, and a Cyrillic letter in UTF-8.
constexpr std::string_view kValueBytes = "ab /\\\t\"'=;[]#\0\xD0\x9F"sv;

struct Write {
    std::string section;
    std::string key;
    std::string value;
};

// Random INI files as people and other programs leave them, and random writes into them.
class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    std::string file() {
        const std::string eol = chance(50) ? "\r\n" : "\n";
        std::string text = chance(10) ? "\xEF\xBB\xBF" : "";
        const std::size_t lines = below(10);
        for (std::size_t i = 0; i < lines; ++i) {
            text += line();
            if (i + 1 < lines || chance(70))
                text += chance(10) ? std::string(eol == "\n" ? "\r\n" : "\n") : eol;
        }
        if (chance(15))
            text += '\r'; // a carriage return that ends the file
        return text;
    }

    Write write() { return {mixedCase(pick(kSections)), mixedCase(pick(kKeys)), value(false)}; }

private:
    std::size_t below(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
    }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
    const std::string& pick(const std::vector<std::string>& names) {
        return names[below(names.size())];
    }

    std::string mixedCase(std::string name) {
        for (char& c : name)
            if (chance(30))
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name;
    }

    std::string blanks() {
        static const std::string kChoices[] = {"", "", " ", "\t", "  "};
        return kChoices[below(std::size(kChoices))];
    }

    // A value's bytes; the text of an existing file may hold a carriage return too.
    std::string value(bool mayHoldCr) {
        std::string v;
        for (std::size_t n = below(9); n > 0; --n)
            v += mayHoldCr && chance(5) ? '\r' : kValueBytes[below(kValueBytes.size())];
        return v;
    }

    std::string line() {
        switch (below(6)) {
        case 0:
            return blanks() + "[" + blanks() + mixedCase(pick(kSections)) + blanks() + "]" +
                   (chance(20) ? " ; note" : "");
        case 1:
        case 2: {
            std::string v = value(true);
            if (chance(20))
                v = chance(50) ? "\"" + v + "\"" : "'" + v + "'";
            return blanks() + mixedCase(pick(kKeys)) + blanks() + "=" + blanks() + v + blanks();
        }
        case 3:
            return blanks() + ";" + value(true);
        case 4:
            return blanks();
        default:
            return value(true); // anything at all, "[x" and "a=b" included
        }
    }

    std::mt19937 random_;
};

using Entries = std::map<std::pair<std::string, std::string>, std::optional<std::string>>;

template <typename Read> Entries entriesRead(Read read) {
    Entries entries;
    for (const auto& section : kSections)
        for (const auto& key : kKeys)
            entries[{section, key}] = read(section, key);
    return entries;
}

Entries entriesOf(std::string_view text) {
    return entriesRead([&](const std::string& section, const std::string& key) {
        return iniValue(text, section, key);
    });
}

std::pair<std::string, std::string> lowerNames(const Write& w) {
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return {lower(w.section), lower(w.key)};
}

// Bytes made visible for a failure message.
std::string shown(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

std::string describe(std::string_view original, const std::vector<Write>& writes) {
    std::string out = "file: \"" + shown(original) + "\"\nwrites:";
    for (const auto& w : writes)
        out += " [" + shown(w.section) + "] " + shown(w.key) + "=\"" + shown(w.value) + "\"";
    return out;
}

// Every write reads back exactly, and every other entry reads as before.
TEST(IniRoundTrip, WrittenValuesReadBackAndNothingElseChanges) {
    Generator generate(20240611);
    for (int round = 0; round < 2000; ++round) {
        const std::string original = generate.file();
        std::string text = original;
        Entries expected = entriesOf(text);
        std::vector<Write> writes;
        for (int n = 1 + round % 4; n > 0; --n) {
            writes.push_back(generate.write());
            const Write& w = writes.back();
            auto changed = withIniValue(text, w.section, w.key, w.value);
            ASSERT_TRUE(changed) << describe(original, writes);
            text = std::move(*changed);
            ASSERT_EQ(iniValue(text, w.section, w.key), w.value) << describe(original, writes);
            expected[lowerNames(w)] = w.value;
        }
        ASSERT_EQ(entriesOf(text), expected) << describe(original, writes);
    }
}

// The same through files on disk: the settings file stores the very bytes of the text, and
// reads what it stored.
TEST(SettingsFileRoundTrip, FilesHoldTheTextAndReadBack) {
    test::TempDir dir;
    const std::string path = dir.file("dresk.ini");
    Generator generate(7);
    for (int round = 0; round < 100; ++round) {
        const std::string original = generate.file();
        test::writeFile(path, original);
        std::string text = original;
        Entries expected = entriesOf(text);
        std::vector<Write> writes;
        for (int n = 1 + round % 3; n > 0; --n) {
            writes.push_back(generate.write());
            const Write& w = writes.back();
            ASSERT_TRUE(SettingsFile(path).write(w.section, w.key, w.value));
            text = withIniValue(text, w.section, w.key, w.value).value();
            expected[lowerNames(w)] = w.value;
        }
        ASSERT_EQ(test::readFile(path), text) << describe(original, writes);
        const SettingsFile file(path);
        Entries stored = entriesRead([&](const std::string& section, const std::string& key) {
            const std::string missing = "<missing>";
            std::string value = file.read(section, key, missing);
            return value == missing ? std::nullopt : std::optional<std::string>(value);
        });
        ASSERT_EQ(stored, expected) << describe(original, writes);
    }
}

// Section and key names are listed as read: the first section of a name only, each key once,
// comments and stray lines left out.
TEST(IniNames, ListsSectionsAndTheKeysOfTheFirstSectionOfAName) {
    const std::string text = "\xEF\xBB\xBF[path]\r\nconfig=a\r\n"
                             "[watch.nodelist]\n dir = /in \n;mask=*.zip\nnot an entry\n"
                             "echo=R50\nDIR=/again\n"
                             "[Watch.Nodelist]\nlost=1\n"
                             "[ watch.soft ]\n";
    EXPECT_EQ(iniSections(text),
              (std::vector<std::string>{"path", "watch.nodelist", "watch.soft"}));
    EXPECT_EQ(iniKeys(text, "WATCH.NODELIST"), (std::vector<std::string>{"dir", "echo"}));
    EXPECT_TRUE(iniKeys(text, "watch.soft").empty());
    EXPECT_TRUE(iniKeys(text, "absent").empty());
}

} // namespace
} // namespace dresk::test