#pragma once

#include <string>
#include <variant>
#include <vector>

#include "text/CodePages.h"

namespace dresk {

// One processor run: the processor path as stored, "-q", "-c", the configuration path (one
// word, spaces and all; none when it is empty), "hatch", the file path in the OEM code page,
// the echo name, and with a description "desc" and the description.
class HatchCommand {
public:
    // The words the processor receives, argv[0] being its path.
    std::vector<std::string> argv() const;

    // The same words as one classic command line, for showing the command and for a system
    // whose processes get one line: words joined by single spaces, the file path and the
    // description in double quotes, and so the configuration path when it holds a blank.
    std::string commandLine() const;

private:
    friend class HatchComposer;

    struct Word {
        std::string text;
        bool quoted = false; // on the classic line
    };
    std::vector<Word> words_;
};

// Why no command could be composed, and what it was about.
struct HatchRefusal {
    enum class Reason {
        PathNotInOemCodePage, // subject: the file path, as given
    };
    Reason reason;
    std::string subject;

    bool operator==(const HatchRefusal&) const = default;
};

using HatchComposition = std::variant<HatchCommand, HatchRefusal>;

class HatchComposer {
public:
    HatchComposer(std::string processorPath, std::string configPath, CodePages pages);

    // The command for one file, or a refusal when the processor could not be given it.
    HatchComposition compose(const std::string& filePath, const std::string& echoName,
                             const std::string& description) const;

private:
    std::string processorPath_;
    std::string configPath_;
    CodePages pages_;
};

} // namespace dresk
