/*
 * Turns watcher events into escaped, tab-separated lines of a file and reads such lines back into
 * records. One table pairs events with words and serves both directions, so what the writer spells
 * the parser recognises. The writer builds a line, moves a file grown too large aside, appends,
 * then hands the event on; it keeps no descriptor between calls. The reader works from the files
 * alone, the one moved aside first, which keeps the records oldest first.
 */
#include "watch/WatchEventLog.h"

#include "base/FileDescriptor.h"
#include "base/FileSystem.h"
#include "base/Io.h"
#include "base/Paths.h"
#include "journal/JournalEntry.h"

#include <array>
#include <ctime>
#include <utility>

namespace dresk {

namespace {

// An event without a row here would be written as "note" and read back as Problem. Changing a word
// makes the reader skip lines already written with the old one.
constexpr std::array<std::pair<WatchLog::Event, std::string_view>, 9> kWords{{
    {WatchLog::Event::Started, "started"},
    {WatchLog::Event::Watching, "watching"},
    {WatchLog::Event::Settled, "settled"},
    {WatchLog::Event::Sent, "sent"},
    {WatchLog::Event::Failed, "failed"},
    {WatchLog::Event::HeldBack, "held back"},
    {WatchLog::Event::Reloaded, "reloaded"},
    {WatchLog::Event::Stopped, "stopped"},
    {WatchLog::Event::Problem, "note"},
}};

// The fields of a line, unescaped; nothing when it is not one record.
std::optional<WatchEventRecord> parseEvent(std::string_view line) {
    // The first four fields must each be followed by a tab, and the fifth takes the rest of the
    // line. A line with three tabs is refused at i = 3, where find gives npos.
    std::string fields[5];
    for (int i = 0; i < 5; ++i) {
        const std::size_t tab = i < 4 ? line.find('\t') : line.size();
        if (tab == std::string_view::npos || !appendUnescaped(fields[i], line.substr(0, tab)))
            return std::nullopt;
        line.remove_prefix(i < 4 ? tab + 1 : tab);
    }
    const std::optional<WatchLog::Event> event = watchEventNamed(fields[1]);
    if (!isJournalTime(fields[0]) || !event)
        return std::nullopt;
    return WatchEventRecord{std::move(fields[0]), *event, std::move(fields[2]),
                            std::move(fields[3]), std::move(fields[4])};
}

} // namespace

std::string_view watchEventWord(WatchLog::Event event) {
    for (const auto& [e, word] : kWords)
        if (e == event)
            return word;
    return "note";
}

std::optional<WatchLog::Event> watchEventNamed(std::string_view word) {
    for (const auto& [e, w] : kWords)
        if (w == word)
            return e;
    return std::nullopt;
}

std::string watchEventsPath(const std::string& profileDirectory) {
    return joinPath(profileDirectory, "dresk-watch.log");
}

FileWatchLog::FileWatchLog(std::string profileDirectory, WatchLog* next)
    : path_(watchEventsPath(profileDirectory)), next_(next) {}

void FileWatchLog::event(Event event, const std::string& rule, const std::string& path,
                         const std::string& detail) {
    std::string line = journalTime(std::time(nullptr));
    for (std::string_view field : {watchEventWord(event), std::string_view(rule),
                                   std::string_view(path), std::string_view(detail)}) {
        line += '\t';
        appendJournalField(line, field);
    }
    line += '\n';
    // The size is checked before the append, so the file may pass the limit by one line: at
    // exactly 262144 bytes it still grows, and the next event moves it aside. The rename must
    // precede the open, which then creates the new file.
    if (const auto status = fileStatus(path_); status && status->size > kWatchEventsKept)
        renameFile(path_, path_ + ".1");
    const FileDescriptor fd(
        openFile(path_, OpenFlags::Write | OpenFlags::Create | OpenFlags::Append));
    if (fd.valid())
        writeAll(fd.get(), line);
    if (next_ != nullptr)
        next_->event(event, rule, path, detail);
}

std::vector<WatchEventRecord> readLastWatchEvents(const std::string& profileDirectory,
                                                  std::size_t count) {
    std::vector<WatchEventRecord> events;
    const std::string path = watchEventsPath(profileDirectory);
    // The file before the last new start first, so that a start anew does not hide the
    // events just before it.
    for (const std::string& file : {path + ".1", path}) {
        const std::optional<std::string> text = readFile(file);
        if (!text)
            continue;
        // The views point into text, which lives until the end of this pass; the records own their
        // strings.
        std::string_view rest = *text;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            if (end == std::string_view::npos)
                break; // a line still being written
            if (std::optional<WatchEventRecord> record = parseEvent(rest.substr(0, end)))
                events.push_back(std::move(*record));
            rest.remove_prefix(end + 1);
        }
    }
    // With 5 events and a count of 2 the first 3 go. The test keeps end() - count from falling
    // before begin().
    if (events.size() > count)
        events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(count));
    return events;
}

} // namespace dresk
