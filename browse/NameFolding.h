#pragma once

#include <string>
#include <string_view>

namespace dresk {

// How file names are compared and matched without regard to case. A name is read as
// characters of the locale's code set (the LC_CTYPE in force when the object is made; on
// Windows, where the program holds names as UTF-8, always UTF-8) and
// each character is folded as every text of the program is (foldLetterCase). A byte that
// does not decode stays itself: it counts as one character that comes after every real
// character, in the order of the byte values (undecodableByte), so a name the locale cannot
// show still has a place and a strict order.
class NameFolding {
public:
    NameFolding();

    // Appends the folded name to key as bytes whose unsigned order (memcmp) is the order of
    // the folded characters: a name compares before its continuations, and the bytes are
    // never zero. Names of plain ASCII fold byte by byte without decoding. The key holds the
    // folded characters in UTF-8's form (appendUtf8); decodeUtf8Form reads them back.
    void appendKey(std::string_view name, std::string& key) const;

    // The characters of name as they are, undecodable bytes as undecodableByte.
    std::u32string decode(std::string_view name) const;

private:
    template <typename Sink> void decodeFrom(std::string_view name, Sink&& sink) const;
    // Every byte below 0x80 reads as that character on its own in this code set.
    bool asciiIsPlain_ = true;
};

} // namespace dresk
