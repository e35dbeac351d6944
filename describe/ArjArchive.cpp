#include "describe/ArjArchive.h"

#include "describe/ArjDecoder.h"
#include "describe/NameMatch.h"

#include <algorithm>
#include <zlib.h>

namespace dresk {

namespace {

constexpr unsigned char kHeaderId0 = 0x60;
constexpr unsigned char kHeaderId1 = 0xEA;
constexpr std::size_t kMaxBasicHeader = 2600;
constexpr std::size_t kFixedHeader = 30;
constexpr int kMaxExtendedHeaders = 64;

constexpr unsigned kGarbled = 0x01;
constexpr unsigned kVolume = 0x04;
constexpr unsigned kExtFile = 0x08;

constexpr unsigned kBinaryFile = 0;
constexpr unsigned kTextFile = 1;

bool isCancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

unsigned le16(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

std::uint32_t le32(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(le16(s, at)) | static_cast<std::uint32_t>(le16(s, at + 2))
                                                         << 16;
}

std::uint32_t crc(std::string_view bytes) {
    return static_cast<std::uint32_t>(::crc32(::crc32(0, nullptr, 0),
                                              reinterpret_cast<const Bytef*>(bytes.data()),
                                              static_cast<uInt>(bytes.size())));
}

// Exactly count bytes at offset, or nothing.
std::optional<std::string> readExactly(ByteSource& source, std::int64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t used = 0;
    while (used < count) {
        const ssize_t got = source.readAt(offset + static_cast<std::int64_t>(used),
                                          bytes.data() + used, count - used);
        if (got <= 0) {
            return std::nullopt;
        }
        used += static_cast<std::size_t>(got);
    }
    return bytes;
}

struct Header {
    bool end = false;       // the archive's end mark
    std::string basic;      // from the fixed part's size byte up to the comment's NUL
    std::int64_t after = 0; // where the entry's data starts
};

// The header at offset with its extended headers; nothing when it is broken.
std::optional<Header> readHeader(ByteSource& source, std::int64_t offset) {
    const auto start = readExactly(source, offset, 4);
    if (!start || static_cast<unsigned char>((*start)[0]) != kHeaderId0 ||
        static_cast<unsigned char>((*start)[1]) != kHeaderId1) {
        return std::nullopt;
    }
    Header header;
    const std::size_t size = le16(*start, 2);
    if (size == 0) {
        header.end = true;
        return header;
    }
    if (size < kFixedHeader || size > kMaxBasicHeader) {
        return std::nullopt;
    }
    auto basic = readExactly(source, offset + 4, size + 4);
    if (!basic || crc(std::string_view(*basic).substr(0, size)) != le32(*basic, size)) {
        return std::nullopt;
    }
    basic->resize(size);
    header.basic = std::move(*basic);
    std::int64_t at = offset + 4 + static_cast<std::int64_t>(size) + 4;
    for (int extended = 0;; ++extended) {
        const auto sizeBytes = readExactly(source, at, 2);
        if (!sizeBytes || extended > kMaxExtendedHeaders) {
            return std::nullopt;
        }
        const unsigned extendedSize = le16(*sizeBytes, 0);
        at += 2;
        if (extendedSize == 0) {
            break;
        }
        at += extendedSize + 4;
    }
    header.after = at;
    return header;
}

// The packed bytes of one entry, read in pieces, with the cancel flag looked at per piece.
class PackedInput {
public:
    PackedInput(ByteSource& source, std::int64_t offset, std::int64_t size,
                const std::atomic<bool>* cancel)
        : source_(source), offset_(offset), left_(size), cancel_(cancel) {}

    int next() {
        if (at_ == filled_ && !refill()) {
            return -1;
        }
        return static_cast<unsigned char>(buffer_[at_++]);
    }

    bool cancelled() const { return cancelled_; }
    bool failed() const { return failed_; }

private:
    bool refill() {
        if (left_ <= 0 || failed_) {
            return false;
        }
        if (isCancelled(cancel_)) {
            cancelled_ = failed_ = true;
            return false;
        }
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::int64_t>(left_, static_cast<std::int64_t>(sizeof buffer_)));
        const ssize_t got = source_.readAt(offset_, buffer_, want);
        if (got <= 0) {
            failed_ = true; // the archive ends inside the entry
            return false;
        }
        offset_ += got;
        left_ -= got;
        at_ = 0;
        filled_ = static_cast<std::size_t>(got);
        return true;
    }

    ByteSource& source_;
    std::int64_t offset_;
    std::int64_t left_;
    const std::atomic<bool>* cancel_;
    char buffer_[8 * 1024];
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
    bool cancelled_ = false;
    bool failed_ = false;
};

enum class EntryRead { Read, Damaged, Cancelled };

EntryRead readEntry(ByteSource& source, const Header& header, const std::atomic<bool>* cancel,
                    std::optional<std::string>& slot) {
    const std::string& h = header.basic;
    const unsigned method = static_cast<unsigned char>(h[5]);
    const std::int64_t packedSize = le32(h, 12);
    const std::uint64_t originalSize = le32(h, 16);
    PackedInput input(source, header.after, packedSize, cancel);
    std::optional<std::string> data;
    if (method == 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(originalSize, kDescriptionEntryLimit));
        std::string bytes;
        bytes.reserve(want);
        while (bytes.size() < want) {
            const int c = input.next();
            if (c < 0) {
                break;
            }
            bytes += static_cast<char>(c);
        }
        if (bytes.size() == want) {
            data = std::move(bytes);
        }
    } else {
        data = expandArj(
            static_cast<int>(method), [&input] { return input.next(); }, originalSize,
            kDescriptionEntryLimit);
    }
    if (input.cancelled()) {
        return EntryRead::Cancelled;
    }
    // The checksum covers the whole entry; a part cut by the limit cannot be checked.
    if (!data || (originalSize == data->size() && crc(*data) != le32(h, 20))) {
        return EntryRead::Damaged;
    }
    slot = std::move(data);
    return EntryRead::Read;
}

} // namespace

bool isArjArchive(ByteSource& source) {
    const auto main = readHeader(source, 0);
    return main && !main->end;
}

ArchiveScan scanArjArchive(ByteSource& source, const std::atomic<bool>* cancel) {
    ArchiveScan result;
    const auto main = readHeader(source, 0);
    if (!main || main->end) {
        result.outcome = ArchiveOutcome::NotArchive;
        return result;
    }
    bool damaged = false;
    std::int64_t offset = main->after;
    result.outcome = ArchiveOutcome::OverLimit;
    for (int headers = 0; headers < kArchiveHeaderLimit; ++headers) {
        if (isCancelled(cancel)) {
            result.outcome = ArchiveOutcome::Cancelled;
            break;
        }
        const auto header = readHeader(source, offset);
        if (!header) {
            result.outcome = ArchiveOutcome::Damaged;
            break;
        }
        if (header->end) {
            result.outcome = ArchiveOutcome::Read;
            break;
        }
        const std::string& h = header->basic;
        const std::size_t fixed = static_cast<unsigned char>(h[0]);
        if (fixed < kFixedHeader || fixed >= h.size()) {
            result.outcome = ArchiveOutcome::Damaged;
            break;
        }
        offset = header->after + static_cast<std::int64_t>(le32(h, 12));

        const std::string_view name =
            std::string_view(h).substr(fixed, h.find('\0', fixed) - fixed);
        const DescriptionEntry wanted = rootDescriptionEntry(name);
        auto& slot = wanted == DescriptionEntry::FileIdDiz ? result.fileIdDiz : result.descSdi;
        const unsigned flags = static_cast<unsigned char>(h[4]);
        const unsigned type = static_cast<unsigned char>(h[6]);
        if (wanted == DescriptionEntry::None || slot ||
            (type != kBinaryFile && type != kTextFile) ||
            (flags & (kGarbled | kVolume | kExtFile)) != 0) {
            continue;
        }
        const EntryRead read = readEntry(source, *header, cancel, slot);
        if (read == EntryRead::Cancelled) {
            result.outcome = ArchiveOutcome::Cancelled;
            break;
        }
        if (read == EntryRead::Damaged) {
            damaged = true;
            continue;
        }
        if (wanted == DescriptionEntry::FileIdDiz) {
            result.outcome = ArchiveOutcome::Read;
            break;
        }
    }
    if (damaged && result.outcome == ArchiveOutcome::Read) {
        result.outcome = ArchiveOutcome::Damaged;
    }
    return result;
}

} // namespace dresk
