#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dresk {

// A small file read and replaced as a whole, so that a reader never sees a part of it.

struct WholeFileRead {
    enum class Status {
        Read,    // text holds every byte of the file, mode its permission bits
        Missing, // there is no file of that name
        Failed,  // the file could not be opened, or a read failed part of the way
    };
    Status status = Status::Failed;
    std::string text;
    unsigned mode = 0;
    int error = 0; // errno of what failed
};

// Reads the whole file. A FIFO or device does not block the reader: where it would, the
// read fails.
WholeFileRead readWholeFile(const std::string& path);

// How replaceWholeFile stages the new text before it takes the file's place.
enum class Staging {
    // A file without a name (O_TMPFILE): it has a name only from the moment it holds the
    // whole text until the rename. Named is used instead where the system or the file system
    // has no such files (Windows always).
    Unnamed,
    // A named file from the start.
    Named,
};

enum class Replacement {
    Done,
    DirectoryRefuses, // the directory refuses new names or the rename; target is unchanged
    Failed,           // any other error; target is unchanged, or replaced but not synced
};

// Writes data to a temporary file beside target, syncs it, renames it over target and
// syncs the directory (on Windows the rename itself is written through). mode gives the new
// file's permission bits; without it they are what the umask makes of 0666 (on Windows only
// the owner's write bit counts). A temporary file is named ".<name of target>.<writer's pid>.<six
// letters or digits>" and locked while its writer lives; one that a killed writer left is
// removed by the next replacement in the directory.
Replacement replaceWholeFile(const std::string& target, std::string_view data,
                             std::optional<unsigned> mode, Staging staging = Staging::Unnamed);

// Overwrites the existing file target with data, cuts it to that length and syncs it, for a
// directory that refuses new files. Should that fail part of the way, previous (the text
// the file held) is written back as far as it goes. Not atomic: a reader may see a mixture.
bool rewriteWholeFile(const std::string& target, std::string_view data, std::string_view previous);

} // namespace dresk
