#include "catalogue/EchoList.h"

#include "base/Ascii.h"
#include "base/FileDescriptor.h"
#include "base/FileSystem.h"
#include "base/Io.h"
#include "base/PageMemory.h"
#include "base/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace dresk {

namespace {

// Large reads keep the number of system calls small on configurations of a hundred megabytes.
constexpr std::size_t kReadSize = std::size_t{1} << 20;

constexpr unsigned kLengthBits = 24;
constexpr std::uint64_t kMaxNameLength = (std::uint64_t{1} << kLengthBits) - 1;
constexpr std::uint64_t kMaxOffset = (std::uint64_t{1} << (64 - kLengthBits)) - 1;

// Bytes gathered in fixed blocks while the files are read. A buffer that doubles would copy
// everything at each growth and briefly hold it twice; here nothing moves until the end, when
// the blocks are drained into their final place and released one by one.
class BlockStore {
public:
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

    std::size_t size() const { return size_; }

    void append(const char* data, std::size_t length) {
        if (length <= room_) {
            std::memcpy(cursor_, data, length);
            cursor_ += length;
            room_ -= length;
            size_ += length;
            return;
        }
        while (length > 0) {
            if (room_ == 0) {
                blocks_.emplace_back(kBlockSize);
                cursor_ = blocks_.back().data();
                room_ = kBlockSize;
            }
            const std::size_t chunk = std::min(room_, length);
            std::memcpy(cursor_, data, chunk);
            cursor_ += chunk;
            room_ -= chunk;
            size_ += chunk;
            data += chunk;
            length -= chunk;
        }
    }

    // Hands the bytes to sink(data, length) in order, releasing each block once handed over.
    template <class Sink> void drain(Sink&& sink) {
        std::size_t left = size_;
        for (PageMemory& block : blocks_) {
            const std::size_t chunk = std::min(left, kBlockSize);
            sink(static_cast<const char*>(block.data()), chunk);
            left -= chunk;
            block.release();
        }
        blocks_.clear();
        size_ = 0;
        cursor_ = nullptr;
        room_ = 0;
    }

private:
    std::vector<PageMemory> blocks_;
    std::size_t size_ = 0;
    char* cursor_ = nullptr;
    std::size_t room_ = 0;
};

class ReadBuffer {
public:
    ReadBuffer() = default;
    char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

    // Lines that do not fit are rare; the buffer then grows and keeps what it holds.
    void grow(std::size_t keep) {
        const std::size_t newSize = size_ == 0 ? kReadSize : size_ * 2;
        auto bigger = std::make_unique_for_overwrite<char[]>(newSize);
        if (keep > 0) {
            std::memcpy(bigger.get(), data_.get(), keep);
        }
        data_ = std::move(bigger);
        size_ = newSize;
    }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

enum class LineKind { Other, Include, FileArea };

constexpr std::string_view kFileAreaKeyword = "filearea";
constexpr std::string_view kIncludeKeyword = "include";

LineKind kindOf(std::string_view line, bool includesCount) {
    if (line.size() > kFileAreaKeyword.size() && isBlank(line[kFileAreaKeyword.size()]) &&
        startsWithIgnoringAsciiCase(line, kFileAreaKeyword)) {
        return LineKind::FileArea;
    }
    if (includesCount && startsWithIgnoringAsciiCase(line, kIncludeKeyword)) {
        return LineKind::Include;
    }
    return LineKind::Other;
}

struct Word {
    std::string_view text;
    bool complete = false; // a blank follows it on the line
};

// Words are separated by runs of spaces and tabs only. The first word is known to run at least
// up to `from`.
Word secondWord(std::string_view line, std::size_t from = 0) {
    std::size_t i = from;
    while (i < line.size() && !isBlank(line[i])) {
        ++i;
    }
    while (i < line.size() && isBlank(line[i])) {
        ++i;
    }
    const std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) {
        ++i;
    }
    std::string_view word = line.substr(start, i - start);
    while (!word.empty() && (word.back() == '\r' || word.back() == '\n')) {
        word.remove_suffix(1);
    }
    return {word, i < line.size()};
}

std::string resolve(const std::string& path, const std::string& baseDirectory) {
    if (path.empty() || isAbsolutePath(path) || baseDirectory.empty()) {
        return path;
    }
    return joinPath(baseDirectory, path);
}

// What the sort moves around: an index entry and four bytes of its name from the depth being
// sorted, so that most comparisons need not reach into the names, which lie scattered in
// memory once the order is shuffled. Twelve bytes a name keep the sort's extra memory below
// that of the names themselves for names of usual length.
struct Record {
    std::uint32_t key;
    std::uint32_t entryLow;
    std::uint32_t entryHigh;

    std::uint64_t entry() const { return std::uint64_t{entryHigh} << 32 | entryLow; }
    std::size_t length() const { return entryLow & kMaxNameLength; }
};

constexpr std::size_t kKeyBytes = sizeof(Record::key);

std::size_t lengthOf(std::uint64_t entry) {
    return static_cast<std::size_t>(entry & kMaxNameLength);
}

// The bytes at depth.. of the name, big-endian so that comparing keys compares bytes in
// unsigned order; a name ending inside the key is padded with zeros.
std::uint32_t keyOf(std::string_view name, std::size_t depth) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data()) + depth;
    if (name.size() >= depth + kKeyBytes) {
        return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
               std::uint32_t{bytes[2]} << 8 | bytes[3];
    }
    std::uint32_t key = 0;
    for (std::size_t i = depth; i < depth + kKeyBytes; ++i) {
        key = key << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    }
    return key;
}

std::uint32_t keyAt(const char* names, std::uint64_t entry, std::size_t depth) {
    return keyOf({names + (entry >> kLengthBits), lengthOf(entry)}, depth);
}

Record recordOf(std::string_view name, std::uint64_t entry) {
    return {keyOf(name, 0), static_cast<std::uint32_t>(entry),
            static_cast<std::uint32_t>(entry >> 32)};
}

// How much of the name is left from depth, with every length past the key counted as one:
// equal keys then order a name that ends inside the key before a longer one, whose zero bytes
// the padding would otherwise match.
std::size_t restAt(const Record& record, std::size_t depth) {
    return std::min(record.length() - depth, kKeyBytes + 1);
}

// The bucket of a record for byte `byte` of its key: 0 for a name that ends before that byte
// (it sorts first, and all such names in a bucket are equal), else the byte's value plus one.
unsigned bucketOf(const Record& record, std::size_t depth, unsigned byte) {
    if (record.length() <= depth + byte) {
        return 0;
    }
    return (record.key >> (8 * (kKeyBytes - 1 - byte)) & 0xFFu) + 1;
}

// Order of two names that share their first depth + byte bytes, byte < kKeyBytes.
bool lessFrom(const Record& a, const Record& b, std::size_t depth, unsigned byte,
              const char* names) {
    const std::uint32_t keyA = a.key << (8 * byte);
    const std::uint32_t keyB = b.key << (8 * byte);
    if (keyA != keyB) {
        return keyA < keyB;
    }
    const std::size_t restA = restAt(a, depth);
    const std::size_t restB = restAt(b, depth);
    if (restA != restB || restA <= kKeyBytes) {
        return restA < restB;
    }
    const std::uint64_t entryA = a.entry();
    const std::uint64_t entryB = b.entry();
    const std::size_t from = depth + kKeyBytes;
    const std::size_t lengthA = lengthOf(entryA);
    const std::size_t lengthB = lengthOf(entryB);
    const int order =
        std::memcmp(names + (entryA >> kLengthBits) + from, names + (entryB >> kLengthBits) + from,
                    std::min(lengthA, lengthB) - from);
    return order < 0 || (order == 0 && lengthA < lengthB);
}

struct Range {
    Record* begin;
    std::size_t count;
    std::size_t depth; // bytes of the names that all records of the range share
    unsigned byte;     // byte of the key that the next pass sorts by
};

// An in-place radix sort on the key bytes, most significant first. Once a key is used up, the
// records of a bucket take the next four bytes of their names as key; only this and the
// finishing of small buckets by comparison reach into the names.
class RecordSorter {
public:
    explicit RecordSorter(const char* names) : names_(names) {}

    // Sorts the range until it splits into buckets, which go to pending.
    void step(Range range, std::vector<Range>& pending) const {
        auto [begin, size, depth, byte] = range;
        Record* const end = begin + size;
        for (;;) {
            if (byte == kKeyBytes) {
                depth += kKeyBytes;
                byte = 0;
                for (Record* r = begin; r != end; ++r) {
                    r->key = keyAt(names_, r->entry(), depth);
                }
            }
            if (size <= kSmall) {
                std::sort(begin, end, [this, depth, byte](const Record& a, const Record& b) {
                    return lessFrom(a, b, depth, byte, names_);
                });
                return;
            }
            std::size_t sizes[kBuckets] = {};
            unsigned low = kBuckets;
            unsigned high = 0;
            for (const Record* r = begin; r != end; ++r) {
                const unsigned bucket = bucketOf(*r, depth, byte);
                ++sizes[bucket];
                low = std::min(low, bucket);
                high = std::max(high, bucket);
            }
            if (low == high) {
                // One bucket only, as under a prefix that all these names share; bucket 0
                // holds names that are all equal.
                if (low == 0) {
                    return;
                }
                ++byte;
                continue;
            }
            Record* next[kBuckets];
            Record* bucketEnd[kBuckets];
            Record* at = begin;
            for (unsigned b = low; b <= high; ++b) {
                next[b] = at;
                at += sizes[b];
                bucketEnd[b] = at;
            }
            // Each record is swapped straight into its bucket.
            for (unsigned b = low; b <= high; ++b) {
                while (next[b] != bucketEnd[b]) {
                    Record moving = *next[b];
                    unsigned target = bucketOf(moving, depth, byte);
                    while (target != b) {
                        std::swap(moving, *next[target]++);
                        target = bucketOf(moving, depth, byte);
                    }
                    *next[b]++ = moving;
                }
            }
            Record* start = begin + sizes[0];
            for (unsigned b = std::max(low, 1u); b <= high; ++b) {
                if (sizes[b] > 1) {
                    pending.push_back({start, sizes[b], depth, byte + 1});
                }
                start += sizes[b];
            }
            return;
        }
    }

private:
    static constexpr std::size_t kSmall = 32;
    static constexpr unsigned kBuckets = 257;
    const char* names_;
};

void sortRecords(Record* records, std::size_t count, const char* names) {
    const RecordSorter sorter(names);
    std::vector<Range> pending{{records, count, 0, 0}};
    while (!pending.empty()) {
        const Range range = pending.back();
        pending.pop_back();
        sorter.step(range, pending);
    }
}

} // namespace

class EchoListBuilder {
public:
    explicit EchoListBuilder(std::string baseDirectory)
        : baseDirectory_(std::move(baseDirectory)) {}

    EchoList build(const std::string& configPath) {
        readFile(resolve(configPath, baseDirectory_), mainBuffer_, true);
        finish();
        return std::move(list_);
    }

private:
    void readFile(const std::string& path, ReadBuffer& buffer, bool includesCount) {
        currentPath_ = &path;
        const int error = readLines(path, buffer, includesCount);
        if (error != 0) {
            list_.problems_.push_back({path, error});
        }
    }

    // Returns 0, or the errno that stopped the reading; lines read before a failure count.
    int readLines(const std::string& path, ReadBuffer& buffer, bool includesCount) {
        const FileDescriptor fd(openFile(path, OpenFlags::Read));
        if (!fd.valid()) {
            return errno;
        }
        if (buffer.size() == 0) {
            buffer.grow(0);
        }
        std::size_t carried = 0;   // an unfinished line at the start of the buffer
        bool skippingRest = false; // the current line was settled by its beginning
        for (;;) {
            if (carried == buffer.size()) {
                if (lineSettledBy({buffer.data(), carried}, includesCount)) {
                    skippingRest = true;
                    carried = 0;
                } else {
                    buffer.grow(carried);
                }
            }
            const ssize_t got =
                readRetry(fd.get(), buffer.data() + carried, buffer.size() - carried);
            if (got < 0) {
                return errno;
            }
            if (got == 0) {
                break;
            }
            const char* const begin = buffer.data();
            const char* const end = begin + carried + got;
            const char* line = begin;
            const char* scan = begin + carried; // the carried chunk holds no LF
            if (skippingRest) {
                const auto* lf = static_cast<const char*>(std::memchr(scan, '\n', end - scan));
                if (lf == nullptr) {
                    carried = 0;
                    continue;
                }
                skippingRest = false;
                line = scan = lf + 1;
            }
            while (const auto* lf = static_cast<const char*>(std::memchr(scan, '\n', end - scan))) {
                handleLine({line, static_cast<std::size_t>(lf - line)}, includesCount);
                line = scan = lf + 1;
            }
            carried = static_cast<std::size_t>(end - line);
            if (carried > 0 && line != begin) {
                std::memmove(buffer.data(), line, carried);
            }
        }
        if (carried > 0) {
            handleLine({buffer.data(), carried}, includesCount);
        }
        return 0;
    }

    void handleLine(std::string_view line, bool includesCount) {
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        switch (kindOf(line, includesCount)) {
        case LineKind::Include:
            include(secondWord(line).text);
            break;
        case LineKind::FileArea:
            addName(secondWord(line, kFileAreaKeyword.size()).text);
            break;
        case LineKind::Other:
            break;
        }
    }

    // A line longer than the whole buffer: when its beginning already tells what to do with
    // it, the rest need not be kept, so a huge comment or flag list costs no memory.
    bool lineSettledBy(std::string_view head, bool includesCount) {
        switch (kindOf(head, includesCount)) {
        case LineKind::Other:
            return true;
        case LineKind::Include:
        case LineKind::FileArea:
            if (secondWord(head).complete) {
                handleLine(head, includesCount);
                return true;
            }
            return false;
        }
        return false;
    }

    void include(std::string_view word) {
        if (word.empty()) {
            return;
        }
        const std::string* const mainPath = currentPath_;
        const std::string path = resolve(std::string(word), baseDirectory_);
        readFile(path, includeBuffer_, false);
        currentPath_ = mainPath;
    }

    void addName(std::string_view name) {
        // An empty name (a lone CR for a word) could never be chosen.
        if (name.empty()) {
            return;
        }
        if (name.size() > kMaxNameLength) {
            list_.problems_.push_back({*currentPath_, ENAMETOOLONG});
            return;
        }
        const std::uint64_t offset = names_.size();
        if (offset + name.size() > kMaxOffset) {
            list_.problems_.push_back({*currentPath_, EOVERFLOW});
            return;
        }
        names_.append(name.data(), name.size());
        const Record record = recordOf(name, offset << kLengthBits | name.size());
        char bytes[sizeof record];
        std::memcpy(bytes, &record, sizeof record);
        records_.append(bytes, sizeof bytes);
    }

    void finish() {
        mainBuffer_ = ReadBuffer();
        includeBuffer_ = ReadBuffer();

        std::string& names = list_.names_;
        names.reserve(names_.size());
        names_.drain(
            [&names](const char* data, std::size_t length) { names.append(data, length); });

        const std::size_t count = records_.size() / sizeof(Record);
        if (count == 0) {
            return;
        }
        PageMemory block(count * sizeof(Record));
        Record* const records = ::new (block.data()) Record[count];
        auto* next = reinterpret_cast<char*>(records);
        records_.drain([&next](const char* data, std::size_t length) {
            std::memcpy(next, data, length);
            next += length;
        });

        sortRecords(records, count, names.data());

        // The records go as the index fills, so the two are never both whole.
        std::vector<std::uint64_t>& index = list_.index_;
        index.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            index.push_back(records[i].entry());
            if (i % 65536 == 65535) {
                block.releaseBelow((i + 1) * sizeof(Record));
            }
        }
    }

    std::string baseDirectory_;
    EchoList list_;
    BlockStore names_;
    BlockStore records_;
    ReadBuffer mainBuffer_;
    ReadBuffer includeBuffer_;
    const std::string* currentPath_ = nullptr;
};

EchoList EchoList::load(const std::string& configPath, const std::string& baseDirectory) {
    return EchoListBuilder(baseDirectory).build(configPath);
}

std::string_view EchoList::operator[](std::size_t i) const {
    const std::uint64_t entry = index_[i];
    return {names_.data() + (entry >> kLengthBits),
            static_cast<std::size_t>(entry & kMaxNameLength)};
}

bool isUueName(std::string_view name) {
    return name.size() >= 4 && startsWithIgnoringAsciiCase(name, "uue") && name[3] == '.';
}

} // namespace dresk
