#pragma once

#include "watch/FolderWatcher.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dresk {

// The word of an event, as the watcher's lines and its event file spell it ("sent",
// "held back", ...).
std::string_view watchEventWord(WatchLog::Event event);
std::optional<WatchLog::Event> watchEventNamed(std::string_view word);

// What a watcher did, kept in its profile for the window: dresk-watch.log, one line per event
// (time, word, rule, path, detail; tab-separated and escaped as the journal's fields are),
// the newest last. Once it passes kWatchEventsKept bytes it starts anew, the lines before
// kept as dresk-watch.log.1.
std::string watchEventsPath(const std::string& profileDirectory);
inline constexpr std::size_t kWatchEventsKept = 256 * 1024;

struct WatchEventRecord {
    std::string when; // local time, as the journal writes it
    WatchLog::Event event = WatchLog::Event::Problem;
    std::string rule;
    std::string path;
    std::string detail;
};

// Appends each event to the profile's event file, and passes it on to next (if any). An
// event file that cannot be written is not the watcher's concern: the events still go on.
class FileWatchLog : public WatchLog {
public:
    FileWatchLog(std::string profileDirectory, WatchLog* next);
    void event(Event event, const std::string& rule, const std::string& path,
               const std::string& detail) override;

private:
    std::string path_;
    WatchLog* next_;
};

// The last count events of the profile's event file, oldest first; lines that are not whole
// records are left out.
std::vector<WatchEventRecord> readLastWatchEvents(const std::string& profileDirectory,
                                                  std::size_t count);

} // namespace dresk
