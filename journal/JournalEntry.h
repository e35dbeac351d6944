#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace dresk {

// What became of one file of a send. Each is written as a fixed ASCII keyword, so that the
// journal reads the same in any language and can be searched with grep.
enum class Outcome : std::uint8_t {
    Sent,      // "sent": the processor ran and exited with status 0
    Failed,    // "failed": it could not start, exited with another status or was killed
    Cancelled, // "cancelled": the user cancelled the send and its run was stopped
    Stopped,   // "stopped": the program was quitting and stopped the run
    Refused,   // "refused": the file was refused before any run
    // "started": written just before a run, and made durable before the processor starts.
    // The run's outcome line follows once the send is over; a start that no outcome line
    // answers means dresk was killed, or the machine lost power, while the run was under way,
    // and nobody can tell whether the file went (see journal/RunPairing.h). Appended last, so
    // that the older keywords keep their values.
    Started,
};

std::string_view outcomeKeyword(Outcome outcome);
std::optional<Outcome> outcomeFromKeyword(std::string_view keyword);

// One line of dresk.log. Texts are bytes as they are: the path as the file system spells it,
// echo and description as they went to the processor.
struct JournalEntry {
    std::string when; // local time, "YYYY-MM-DD HH:MM:SS"
    Outcome outcome = Outcome::Sent;
    std::string reason; // why a file failed or was refused; empty for a file sent
    std::string echo;
    std::string path;
    std::uint64_t size = 0;
    std::uint32_t crc = 0; // CRC-32 of the file's bytes (zlib's crc32)
    bool deleted = false;  // the file was deleted after its run
    std::string description;

    bool operator==(const JournalEntry&) const = default;
};

// Every line dresk writes starts with this tag and a tab; a line without it is not ours.
// A later change of the format changes the tag.
inline constexpr std::string_view kJournalTag = "dresk1";

// Every line ends with a tab and this mark before its line feed, so that a line cut short
// (by a full disk, say) is never taken for a whole one with a shorter description.
inline constexpr std::string_view kJournalEnd = "end";

// The longest line, its line feed included, that is written or read: far above any real
// path and description, and a bound on what a reader holds of one line.
inline constexpr std::size_t kJournalMaxLine = 64 * 1024;

// t in local time as the journal writes it: "YYYY-MM-DD HH:MM:SS".
std::string journalTime(std::time_t t);
// Whether text has the shape journalTime gives (digits where digits go).
bool isJournalTime(std::string_view text);

// text as a field of a line: a tab, carriage return, line feed or backslash as \t, \r, \n or
// \\, every other byte as it is.
void appendJournalField(std::string& out, std::string_view text);
// The reverse: appends field unescaped to out; false for a backslash that starts no known
// escape.
bool appendUnescaped(std::string& out, std::string_view field);

// The line for entry, its line feed included. A tab, carriage return, line feed or backslash
// inside a text is written as \t, \r, \n or \\, so that a line is always one record.
std::string formatLine(const JournalEntry& entry);

// The entry a line holds; the line may end in its line feed. Nothing for a foreign line or
// one that does not hold exactly what formatLine writes: a size with a leading zero, or a CRC
// in lower case, is refused like any other change.
std::optional<JournalEntry> parseLine(std::string_view line);

namespace detail {

enum class LineKind { Record, Foreign, Corrupt };

// What a line holds besides its texts.
struct LineFields {
    Outcome outcome = Outcome::Sent;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    bool deleted = false;
    // Lengths of when, reason, echo, path and description, appended in this order.
    std::uint32_t lengths[5] = {};
};

// The parser behind parseLine, for a reader of many lines: for a record, appends its five
// texts unescaped to texts and fills fields; otherwise leaves texts as it was. The line
// comes without its line feed.
LineKind parseLineInto(std::string_view line, std::string& texts, LineFields& fields);

} // namespace detail

} // namespace dresk
