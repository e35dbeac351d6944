#pragma once

#include "send/SendHooks.h"

#include <optional>
#include <string>
#include <vector>

namespace dresk {

// What dresk-hatch was asked to do, as its command line says. Texts are the bytes given.
struct HatchOptions {
    enum class Mode { Send, ListEchoes, Watch, Help, Version };
    Mode mode = Mode::Send;

    // -C: the profile directory, which holds dresk.ini and the journal; empty: the current one.
    std::string profileDirectory;
    // -e: the echo, and -d: the description, as typed: in the terminal's code set.
    std::string echo;
    std::optional<std::string> description;
    bool ownDescriptions = false;
    bool deleteAfterSend = false;
    // What to do with files sent into the same echo before: hold the send back (the default),
    // send them again (--again), or send only the others (--skip-sent).
    GuardAnswer earlierSends = GuardAnswer::Cancel;
    bool dryRun = false;
    bool json = false;
    std::vector<std::string> files;

    // --list-echoes [TEXT]: the part of the names to list.
    std::string listed;
};

// The options of argv, or why they make no command; getopt_long's conventions: short options
// may be bundled, long ones abbreviated, "--" ends the options, operands and options may mix.
struct ParsedOptions {
    std::optional<HatchOptions> options;
    std::string error; // the message when options is empty
};
ParsedOptions parseOptions(int argc, char* argv[]);

// What --help prints.
std::string usageText();

} // namespace dresk
