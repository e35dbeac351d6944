#include "journal/SendHistory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "base/FileDescriptor.h"
#include "base/FileSystem.h"
#include "base/Io.h"

namespace dresk {

namespace {

constexpr std::size_t kBlock = 1024 * 1024;
static_assert(kBlock > kJournalMaxLine, "a block holds at least one whole line");

// Texts take less room than the lines that hold them; beyond this the buffer grows as it
// must, so that a huge foreign file does not reserve its size up front.
constexpr std::uint64_t kMaxReserve = 64 * 1024 * 1024;

} // namespace

JournalEntry JournalRecord::toEntry() const {
    return JournalEntry{std::string(when),
                        outcome,
                        std::string(reason),
                        std::string(echo),
                        std::string(path),
                        size,
                        crc,
                        deleted,
                        std::string(description)};
}

JournalRecord SendHistory::operator[](std::size_t i) const {
    const Slot& slot = slots_[i];
    std::string_view views[5];
    std::size_t offset = slot.offset;
    for (std::size_t k = 0; k < 5; ++k) {
        views[k] = std::string_view(texts_).substr(offset, slot.lengths[k]);
        offset += slot.lengths[k];
    }
    return JournalRecord{views[0],  slot.outcome, views[1],     views[2], views[3],
                         slot.size, slot.crc,     slot.deleted, views[4]};
}

void SendHistory::addLine(std::string_view line) {
    const std::size_t offset = texts_.size();
    detail::LineFields fields;
    switch (detail::parseLineInto(line, texts_, fields)) {
    case detail::LineKind::Record: {
        Slot slot{offset, fields.size, {}, fields.crc, fields.outcome, fields.deleted};
        std::copy(std::begin(fields.lengths), std::end(fields.lengths), slot.lengths);
        slots_.push_back(slot);
        break;
    }
    case detail::LineKind::Foreign:
        ++foreign_;
        break;
    case detail::LineKind::Corrupt:
        ++corrupt_;
        break;
    }
}

SendHistory SendHistory::parse(std::string_view text) {
    SendHistory history;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            ++history.corrupt_; // an unfinished last line
            break;
        }
        if (end + 1 > kJournalMaxLine)
            ++history.corrupt_;
        else
            history.addLine(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return history;
}

SendHistory SendHistory::read(const std::string& path, const std::atomic<bool>* cancel) {
    SendHistory history;
    const FileDescriptor fd(openFile(path, OpenFlags::Read));
    if (!fd.valid()) {
        if (errno != ENOENT)
            history.error_ = errno;
        return history;
    }
    if (const auto status = fileStatusOf(fd.get()); status && status->size > 0)
        history.texts_.reserve(std::min<std::uint64_t>(status->size, kMaxReserve));

    // Not zero-filled: only what read() put there is ever looked at.
    const auto block = std::make_unique_for_overwrite<char[]>(kBlock);
    std::size_t held = 0;  // bytes of an unfinished line at the front of block
    bool overlong = false; // the line being read is too long and is being passed over
    for (;;) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            history.cancelled_ = true;
            return history;
        }
        const ssize_t got = readRetry(fd.get(), block.get() + held, kBlock - held);
        if (got < 0) {
            history.error_ = errno;
            return history;
        }
        if (got == 0)
            break;

        const char* data = block.get();
        const std::size_t end = held + static_cast<std::size_t>(got);
        std::size_t begin = 0;
        while (const void* found = std::memchr(data + begin, '\n', end - begin)) {
            const auto lf = static_cast<std::size_t>(static_cast<const char*>(found) - data);
            if (overlong || lf + 1 - begin > kJournalMaxLine)
                ++history.corrupt_;
            else
                history.addLine(std::string_view(data + begin, lf - begin));
            overlong = false;
            begin = lf + 1;
        }
        held = end - begin;
        if (held >= kJournalMaxLine) {
            // No line feed within the longest line there may be: pass the rest of it over.
            overlong = true;
            held = 0;
        } else if (begin > 0) {
            std::memmove(block.get(), data + begin, held);
        }
    }
    if (held > 0 || overlong)
        ++history.corrupt_; // an unfinished last line
    return history;
}

} // namespace dresk
