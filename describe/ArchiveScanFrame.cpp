#include "describe/ArchiveScanFrame.h"

#include <cstdint>

namespace dresk {

namespace {

// The outcomes a scan in the helper ends with; the others are given by the side that waits.
bool helperOutcome(ArchiveOutcome outcome) {
    switch (outcome) {
    case ArchiveOutcome::NotArchive:
    case ArchiveOutcome::Read:
    case ArchiveOutcome::Damaged:
    case ArchiveOutcome::Encrypted:
    case ArchiveOutcome::OverLimit:
        return true;
    default:
        return false;
    }
}

void appendEntry(std::string& frame, const std::optional<std::string>& entry) {
    frame += static_cast<char>(entry ? 1 : 0);
    const std::size_t size = entry ? entry->size() : 0;
    for (int shift = 0; shift < 32; shift += 8) {
        frame += static_cast<char>((size >> shift) & 0xFF);
    }
    if (entry) {
        frame += *entry;
    }
}

// Takes one entry off the front of frame; false when it is not as appendEntry writes it.
bool takeEntry(std::string_view& frame, std::optional<std::string>& entry) {
    if (frame.size() < 5 || static_cast<unsigned char>(frame[0]) > 1) {
        return false;
    }
    const bool present = frame[0] == 1;
    std::uint32_t size = 0;
    for (int i = 4; i >= 1; --i) {
        size = size << 8 | static_cast<unsigned char>(frame[static_cast<std::size_t>(i)]);
    }
    frame.remove_prefix(5);
    if (size > kDescriptionEntryLimit || size > frame.size() || (!present && size != 0)) {
        return false;
    }
    if (present) {
        entry.emplace(frame.substr(0, size));
    }
    frame.remove_prefix(size);
    return true;
}

} // namespace

std::string encodeArchiveScan(const ArchiveScan& scan) {
    std::string frame;
    frame.reserve(1 + 10 + (scan.fileIdDiz ? scan.fileIdDiz->size() : 0) +
                  (scan.descSdi ? scan.descSdi->size() : 0));
    frame += static_cast<char>(scan.outcome);
    appendEntry(frame, scan.fileIdDiz);
    appendEntry(frame, scan.descSdi);
    return frame;
}

std::optional<ArchiveScan> decodeArchiveScan(std::string_view frame) {
    if (frame.empty()) {
        return std::nullopt;
    }
    ArchiveScan scan;
    scan.outcome = static_cast<ArchiveOutcome>(static_cast<unsigned char>(frame[0]));
    if (!helperOutcome(scan.outcome)) {
        return std::nullopt;
    }
    frame.remove_prefix(1);
    if (!takeEntry(frame, scan.fileIdDiz) || !takeEntry(frame, scan.descSdi) || !frame.empty()) {
        return std::nullopt;
    }
    return scan;
}

} // namespace dresk
