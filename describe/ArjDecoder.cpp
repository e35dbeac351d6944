#include "describe/ArjDecoder.h"

#include <algorithm>
#include <array>
#include <memory>

namespace dresk {

namespace {

constexpr int kThreshold = 3;      // the shortest match
constexpr int kDictionary = 26624; // how far back a match may reach
constexpr int kMaxMatch = 256;
constexpr int kCharCodes = 255 + kMaxMatch + 2 - kThreshold; // literals and match lengths
constexpr int kPositionCodes = 17;
constexpr int kLengthCodes = 19; // codes of the code lengths
constexpr int kCharBits = 9;
constexpr int kPositionBits = 5;
constexpr int kLengthBits = 5;
constexpr int kTreeNodes = 2 * kCharCodes - 1;
// Past its end a packed stream reads as zero bits, as the classic decoder does; a real
// stream needs at most the two bytes of look-ahead. Beyond a little more it is broken.
constexpr int kPaddingAllowed = 4;

// The packed bits, most significant first, with 16 of them always in view.
class BitReader {
public:
    explicit BitReader(const std::function<int()>& nextByte) : nextByte_(nextByte) { skip(16); }

    unsigned peek() const { return bits_; }

    void skip(int count) {
        bits_ = (bits_ << count) & 0xFFFF;
        while (count > available_) {
            count -= available_;
            bits_ = (bits_ | (byte_ << count)) & 0xFFFF;
            const int next = nextByte_();
            if (next < 0) {
                ++padding_;
                byte_ = 0;
            } else {
                byte_ = static_cast<unsigned>(next);
            }
            available_ = 8;
        }
        available_ -= count;
        bits_ = (bits_ | (byte_ >> available_)) & 0xFFFF;
    }

    unsigned get(int count) {
        const unsigned value = count == 0 ? 0 : bits_ >> (16 - count);
        skip(count);
        return value;
    }

    bool overrun() const { return padding_ > kPaddingAllowed; }

private:
    const std::function<int()>& nextByte_;
    unsigned bits_ = 0;
    unsigned byte_ = 0;
    int available_ = 0;
    int padding_ = 0;
};

// Methods 1 to 3: blocks, each with its own Huffman codes for literals and match lengths
// (kCharCodes) and for match positions (kPositionCodes), the former sent with a third code.
class HuffmanDecoder {
public:
    explicit HuffmanDecoder(BitReader& bits) : bits_(bits) {}

    // A literal (0..255) or a match length code; -1 when the stream is broken.
    int nextChar() {
        if (blockLeft_ == 0) {
            blockLeft_ = bits_.get(16);
            if (!readLengthLengths(kLengthCodes, kLengthBits, 3) || !readCharLengths() ||
                !readLengthLengths(kPositionCodes, kPositionBits, -1)) {
                return -1;
            }
        }
        blockLeft_ = (blockLeft_ - 1) & 0xFFFF;
        int code = charTable_[bits_.peek() >> 4];
        if (code >= kCharCodes && !walk(code, 1u << 3, kCharCodes)) {
            return -1;
        }
        bits_.skip(charLength_[code]);
        return code;
    }

    // How far back a match starts, less one; -1 when the stream is broken.
    int nextPosition() {
        int code = lengthTable_[bits_.peek() >> 8];
        if (code >= kPositionCodes && !walk(code, 1u << 7, kPositionCodes)) {
            return -1;
        }
        bits_.skip(lengthLength_[code]);
        if (code == 0) {
            return 0;
        }
        --code;
        return static_cast<int>((1u << code) + bits_.get(code));
    }

private:
    // Follows the tree below a table entry, one look-ahead bit at a time.
    bool walk(int& code, unsigned mask, int leaves) {
        for (int depth = 0; code >= leaves; ++depth) {
            if (depth > 16 || code >= kTreeNodes) {
                return false;
            }
            code = (bits_.peek() & mask) ? right_[code] : left_[code];
            mask >>= 1;
        }
        return true;
    }

    // Canonical Huffman decoding table of tableBits bits, with a tree for longer codes.
    // False when the lengths describe no complete code.
    template <std::size_t N>
    bool makeTable(int symbols, const std::uint8_t* lengths, int tableBits,
                   std::array<std::uint16_t, N>& table) {
        std::array<unsigned, 17> count{};
        std::array<unsigned, 18> start{};
        std::array<unsigned, 17> weight{};
        for (int i = 0; i < symbols; ++i) {
            ++count[lengths[i]];
        }
        for (int i = 1; i <= 16; ++i) {
            start[i + 1] = start[i] + (count[i] << (16 - i));
        }
        if (start[17] != (1u << 16)) {
            return false;
        }
        const int jut = 16 - tableBits;
        int i = 1;
        for (; i <= tableBits; ++i) {
            start[i] >>= jut;
            weight[i] = 1u << (tableBits - i);
        }
        for (; i <= 16; ++i) {
            weight[i] = 1u << (16 - i);
        }
        for (unsigned k = start[tableBits + 1] >> jut; k < (1u << tableBits); ++k) {
            table[k] = 0;
        }
        int avail = symbols;
        const unsigned mask = 1u << (15 - tableBits);
        for (int ch = 0; ch < symbols; ++ch) {
            const int length = lengths[ch];
            if (length == 0) {
                continue;
            }
            const unsigned next = start[length] + weight[length];
            if (length <= tableBits) {
                for (unsigned k = start[length]; k < next; ++k) {
                    table[k] = static_cast<std::uint16_t>(ch);
                }
            } else {
                unsigned k = start[length];
                std::uint16_t* p = &table[k >> jut];
                for (int n = length - tableBits; n > 0; --n) {
                    if (*p == 0) {
                        if (avail >= kTreeNodes) {
                            return false;
                        }
                        left_[avail] = right_[avail] = 0;
                        *p = static_cast<std::uint16_t>(avail++);
                    }
                    p = (k & mask) ? &right_[*p] : &left_[*p];
                    k = (k << 1) & 0xFFFF;
                }
                *p = static_cast<std::uint16_t>(ch);
            }
            start[length] = next;
        }
        return true;
    }

    // The lengths of the code-length code (count kLengthCodes) or of the position code.
    // After `special` lengths, two bits say how many of the next lengths are zero.
    bool readLengthLengths(int symbols, int countBits, int special) {
        const int n = static_cast<int>(bits_.get(countBits));
        if (n == 0) {
            const unsigned only = bits_.get(countBits);
            if (only >= static_cast<unsigned>(symbols)) {
                return false;
            }
            lengthLength_.fill(0);
            lengthTable_.fill(static_cast<std::uint16_t>(only));
            return true;
        }
        if (n > symbols) {
            return false;
        }
        int i = 0;
        while (i < n) {
            int length = static_cast<int>(bits_.peek() >> 13);
            if (length == 7) {
                for (unsigned mask = 1u << 12; mask & bits_.peek(); mask >>= 1) {
                    ++length;
                }
            }
            if (length > 16) {
                return false;
            }
            bits_.skip(length < 7 ? 3 : length - 3);
            lengthLength_[i++] = static_cast<std::uint8_t>(length);
            if (i == special) {
                for (int zeros = static_cast<int>(bits_.get(2)); zeros > 0; --zeros) {
                    if (i >= symbols) {
                        return false;
                    }
                    lengthLength_[i++] = 0;
                }
            }
        }
        std::fill(lengthLength_.begin() + i, lengthLength_.end(), 0);
        return makeTable(symbols, lengthLength_.data(), 8, lengthTable_);
    }

    bool readCharLengths() {
        const int n = static_cast<int>(bits_.get(kCharBits));
        if (n == 0) {
            const unsigned only = bits_.get(kCharBits);
            if (only >= static_cast<unsigned>(kCharCodes)) {
                return false;
            }
            charLength_.fill(0);
            charTable_.fill(static_cast<std::uint16_t>(only));
            return true;
        }
        if (n > kCharCodes) {
            return false;
        }
        int i = 0;
        while (i < n) {
            int code = lengthTable_[bits_.peek() >> 8];
            if (code >= kLengthCodes && !walk(code, 1u << 7, kLengthCodes)) {
                return false;
            }
            bits_.skip(lengthLength_[code]);
            if (code > 2) {
                charLength_[i++] = static_cast<std::uint8_t>(code - 2);
                continue;
            }
            // Runs of unused codes.
            int zeros = code == 0   ? 1
                        : code == 1 ? static_cast<int>(bits_.get(4)) + 3
                                    : static_cast<int>(bits_.get(kCharBits)) + 20;
            if (i + zeros > kCharCodes) {
                return false;
            }
            for (; zeros > 0; --zeros) {
                charLength_[i++] = 0;
            }
        }
        std::fill(charLength_.begin() + i, charLength_.end(), 0);
        return makeTable(kCharCodes, charLength_.data(), 12, charTable_);
    }

    BitReader& bits_;
    unsigned blockLeft_ = 0;
    std::array<std::uint16_t, kTreeNodes> left_{};
    std::array<std::uint16_t, kTreeNodes> right_{};
    std::array<std::uint8_t, kCharCodes> charLength_{};
    std::array<std::uint8_t, kLengthCodes> lengthLength_{};
    std::array<std::uint16_t, 4096> charTable_{};
    std::array<std::uint16_t, 256> lengthTable_{};
};

// Method 4: a length, then a literal byte or a match position, each as a run of one bits
// that widens the field that follows.
unsigned readWidened(BitReader& bits, int firstWidth, int lastWidth) {
    unsigned plus = 0;
    unsigned power = 1u << firstWidth;
    int width = firstWidth;
    for (; width < lastWidth; ++width) {
        if (bits.get(1) == 0) {
            break;
        }
        plus += power;
        power <<= 1;
    }
    return plus + bits.get(width);
}

// Appends a match of `length` bytes starting `distance` + 1 bytes back; false when that
// lies before the start or beyond the dictionary.
bool copyMatch(std::string& out, unsigned distance, unsigned length, std::size_t want) {
    if (distance >= kDictionary || distance >= out.size()) {
        return false;
    }
    std::size_t from = out.size() - distance - 1;
    for (; length > 0 && out.size() < want; --length) {
        out += out[from++];
    }
    return true;
}

} // namespace

std::optional<std::string> expandArj(int method, const std::function<int()>& nextByte,
                                     std::uint64_t originalSize, std::size_t limit) {
    if (method < 1 || method > 4) {
        return std::nullopt;
    }
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(originalSize, limit));
    std::string out;
    out.reserve(want);
    BitReader bits(nextByte);
    if (method == 4) {
        while (out.size() < want) {
            const unsigned length = readWidened(bits, 0, 7);
            if (length == 0) {
                out += static_cast<char>(bits.get(8));
            } else if (!copyMatch(out, readWidened(bits, 9, 13), length - 1 + kThreshold, want)) {
                return std::nullopt;
            }
            if (bits.overrun()) {
                return std::nullopt;
            }
        }
        return out;
    }
    auto decoder = std::make_unique<HuffmanDecoder>(bits);
    while (out.size() < want) {
        const int code = decoder->nextChar();
        if (code < 0) {
            return std::nullopt;
        }
        if (code < 256) {
            out += static_cast<char>(code);
        } else {
            const int distance = decoder->nextPosition();
            if (distance < 0 ||
                !copyMatch(out, static_cast<unsigned>(distance),
                           static_cast<unsigned>(code - (256 - kThreshold)), want)) {
                return std::nullopt;
            }
        }
        if (bits.overrun()) {
            return std::nullopt;
        }
    }
    return out;
}

} // namespace dresk
