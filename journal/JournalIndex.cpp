#include "journal/JournalIndex.h"

#include "base/Ascii.h"
#include "base/Io.h"
#include "base/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dresk {

namespace {

constexpr std::size_t kBlock = 1024 * 1024;
static_assert(kBlock > kJournalMaxLine, "a block holds at least one whole line");

void appendLength(std::string& out, std::size_t length) {
    const auto value = static_cast<std::uint32_t>(length);
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// What makes two files the same for the guard, as one string: the echo and the file name
// with ASCII letters folded, the size and the CRC-32.
std::string guardKey(std::string_view echo, std::string_view path, std::uint64_t size,
                     std::uint32_t crc) {
    const std::string_view name = fileNameOf(path);
    std::string key;
    key.reserve(4 + echo.size() + name.size() + sizeof size + sizeof crc);
    appendLength(key, echo.size());
    for (const char ch : echo)
        key += asciiLower(ch);
    for (const char ch : name)
        key += asciiLower(ch);
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key.append(reinterpret_cast<const char*>(&crc), sizeof crc);
    return key;
}

// The echo and path of a run exactly; with the guard's key, which holds the size and CRC-32,
// they make the run's key (RunKey).
std::string runOf(std::string_view echo, std::string_view path) {
    std::string run;
    run.reserve(4 + echo.size() + path.size());
    appendLength(run, echo.size());
    run.append(echo);
    run.append(path);
    return run;
}

} // namespace

void JournalIndex::reset() {
    entries_.clear();
    offset_ = 0;
    overlong_ = false;
    records_ = 0;
}

int JournalIndex::refresh(const std::atomic<bool>* cancel) {
    std::optional<FileStatus> status = fileStatus(path_);
    if (!status) {
        if (errno != ENOENT)
            return errno;
        // Moved away or deleted: the next line starts a new journal.
        fd_.reset();
        reset();
        return 0;
    }
    if (!fd_.valid() || status->identity != identity_) {
        FileDescriptor fd(openFile(path_, OpenFlags::Read));
        const std::optional<FileStatus> opened = fd.valid() ? fileStatusOf(fd.get()) : std::nullopt;
        if (!opened)
            return errno;
        fd_ = std::move(fd);
        identity_ = opened->identity;
        reset();
        status = opened;
    }
    if (status->size < offset_)
        reset(); // cut short in place: what was read no longer stands there

    // Not zero-filled: only what pread put there is ever looked at.
    if (block_ == nullptr)
        block_ = std::make_unique_for_overwrite<char[]>(kBlock);
    char* const block = block_.get();
    std::uint64_t blockStart = offset_; // the file offset of block[0]
    std::size_t held = 0;               // bytes of an unfinished line at the front of block
    for (;;) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
            return 0;
        const ssize_t got = preadRetry(fd_.get(), block + held, kBlock - held,
                                       static_cast<off_t>(blockStart + held));
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        const std::size_t end = held + static_cast<std::size_t>(got);
        std::size_t begin = 0;
        while (const void* found = std::memchr(block + begin, '\n', end - begin)) {
            const auto lf = static_cast<std::size_t>(static_cast<const char*>(found) - block);
            if (!overlong_ && lf + 1 - begin <= kJournalMaxLine)
                addLine(std::string_view(block + begin, lf - begin), blockStart + begin);
            overlong_ = false;
            begin = lf + 1;
            offset_ = blockStart + begin;
        }
        held = end - begin;
        if (held >= kJournalMaxLine) {
            // No line feed within the longest line there may be: pass the rest of it over.
            overlong_ = true;
            blockStart += end;
            offset_ = blockStart;
            held = 0;
        } else {
            std::memmove(block, block + begin, held);
            blockStart += begin;
        }
    }
}

void JournalIndex::addLine(std::string_view line, std::uint64_t offset) {
    texts_.clear();
    detail::LineFields fields;
    if (detail::parseLineInto(line, texts_, fields) != detail::LineKind::Record)
        return;
    ++records_;
    if (fields.outcome == Outcome::Refused)
        return;
    const std::string_view texts = texts_;
    const std::size_t echoAt = fields.lengths[0] + fields.lengths[1];
    const std::string_view echo = texts.substr(echoAt, fields.lengths[2]);
    const std::string_view path = texts.substr(echoAt + fields.lengths[2], fields.lengths[3]);
    std::string key = guardKey(echo, path, fields.size, fields.crc);

    if (fields.outcome == Outcome::Started) {
        entries_[std::move(key)].open.push_back({offset, runOf(echo, path)});
        return;
    }
    const auto found = fields.outcome == Outcome::Sent ? entries_.try_emplace(std::move(key)).first
                                                       : entries_.find(key);
    if (found == entries_.end())
        return;
    Entry& entry = found->second;
    if (fields.outcome == Outcome::Sent)
        entry.sent = offset;
    // The outcome answers the latest started line of its run not yet answered.
    const std::string run = runOf(echo, path);
    for (auto open = entry.open.rbegin(); open != entry.open.rend(); ++open) {
        if (open->run == run) {
            entry.open.erase(std::next(open).base());
            break;
        }
    }
    if (entry.sent == kNone && entry.open.empty())
        entries_.erase(found);
}

EarlierSend JournalIndex::readBack(std::uint64_t offset) const {
    EarlierSend send;
    std::string line;
    for (std::size_t want = 4096; want <= 2 * kJournalMaxLine; want *= 2) {
        line.resize(want);
        const ssize_t got = preadRetry(fd_.get(), line.data(), want, static_cast<off_t>(offset));
        if (got <= 0)
            return send;
        line.resize(static_cast<std::size_t>(got));
        const std::size_t lf = line.find('\n');
        if (lf != std::string::npos) {
            if (const auto entry = parseLine(std::string_view(line).substr(0, lf))) {
                send.when = entry->when;
                send.path = entry->path;
            }
            return send;
        }
        if (static_cast<std::size_t>(got) < want)
            return send;
    }
    return send;
}

std::vector<EarlierSend>
JournalIndex::findEarlierSends(std::string_view echo,
                               const std::vector<GuardTarget>& targets) const {
    std::vector<EarlierSend> result;
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const auto found =
            entries_.find(guardKey(echo, targets[t].path, targets[t].size, targets[t].crc));
        if (found == entries_.end())
            continue;
        const Entry& entry = found->second;
        // Offsets grow with the lines, so the larger is the one written last.
        const std::uint64_t open = entry.open.empty() ? kNone : entry.open.back().offset;
        const bool unknown = open != kNone && (entry.sent == kNone || open > entry.sent);
        EarlierSend send = readBack(unknown ? open : entry.sent);
        send.target = t;
        send.unknown = unknown;
        result.push_back(std::move(send));
    }
    return result;
}

} // namespace dresk
