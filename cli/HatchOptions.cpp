/*
 * Turns the command line of dresk-hatch into checked HatchOptions or an error message, and
 * supplies the help text. parseOptions works in two steps: scanOptions reads argv through
 * getopt_long into a Scan, stopping at the first option it cannot read, then chooseMode looks for
 * conflicts and settles the mode. Options that belong to a send go through takeSendOption, which
 * records their spelling so that the other modes can refuse them by name. getopt_long keeps its
 * state in globals, so two scans must not run at once.
 */
#include "cli/HatchOptions.h"

#include <getopt.h>
#include <variant>
#include <vector>

namespace dresk {

namespace {

// Options without a short letter start at 256, above the character codes, so that spelled can tell
// from the code alone whether to write one dash or two.
enum LongOnly : int {
    kOwnDescription = 256,
    kDelete,
    kAgain,
    kSkipSent,
    kDryRun,
    kJson,
    kListEchoes,
    kWatch,
    kVersion,
};

// With a null flag getopt_long returns the last field, so --echo arrives as the same code as -e.
// The entry of zeros ends the table.
const option kLongOptions[] = {
    {"directory", required_argument, nullptr, 'C'},
    {"echo", required_argument, nullptr, 'e'},
    {"description", required_argument, nullptr, 'd'},
    {"own-description", no_argument, nullptr, kOwnDescription},
    {"delete", no_argument, nullptr, kDelete},
    {"again", no_argument, nullptr, kAgain},
    {"skip-sent", no_argument, nullptr, kSkipSent},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"json", no_argument, nullptr, kJson},
    {"list-echoes", no_argument, nullptr, kListEchoes},
    {"watch", no_argument, nullptr, kWatch},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The option as the user wrote it, for a message.
std::string spelled(int code) {
    // A code with a letter is shown in its short form even if the long one was typed: --echo gives
    // -e, while kDelete gives --delete.
    if (code > 0 && code < 256)
        return std::string("-") + static_cast<char>(code);
    for (const option& o : kLongOptions)
        if (o.name != nullptr && o.val == code)
            return std::string("--") + o.name;
    return "?";
}

ParsedOptions fail(std::string message) {
    return ParsedOptions{std::nullopt, std::move(message)};
}

// What the options said, before they are checked against each other.
struct Scan {
    HatchOptions options;
    // Kept beside earlierSends, which holds only the last answer given, so that chooseMode can see
    // when both --again and --skip-sent came.
    bool again = false;
    bool skipSent = false;
    bool listEchoes = false;
    bool watch = false;
    bool help = false;
    bool version = false;
    // An option that only a send takes, for the message when it comes with another mode.
    std::string sendOption;
    std::vector<std::string> operands;
};

// Takes one option into scan; false when it names no send option it knows.
bool takeSendOption(int code, Scan& scan) {
    HatchOptions& o = scan.options;
    switch (code) {
    case 'e':
        o.echo = ::optarg;
        break;
    case 'd':
        o.description = ::optarg;
        break;
    case kOwnDescription:
        o.ownDescriptions = true;
        break;
    case kDelete:
        o.deleteAfterSend = true;
        break;
    case kAgain:
        scan.again = true;
        o.earlierSends = GuardAnswer::SendAgain;
        break;
    case kSkipSent:
        scan.skipSent = true;
        o.earlierSends = GuardAnswer::SendOthers;
        break;
    case kDryRun:
        o.dryRun = true;
        break;
    case kJson:
        o.json = true;
        break;
    // Returning before sendOption is set keeps -C, --help and the mode options from counting as
    // send options. The codes for errors, ? and :, pass through here too.
    default:
        return false;
    }
    // A later send option replaces an earlier one, so -e X --json --watch is refused with --json
    // in the message.
    scan.sendOption = spelled(code);
    return true;
}

// Reads argv's options and operands; the error of the first one that cannot be read.
std::variant<Scan, std::string> scanOptions(int argc, char* argv[]) {
    Scan scan;
    ::opterr = 0;
    ::optind = 0; // also starts a fresh scan when called again
    for (;;) {
        int index = 0;
        // The leading colon makes a missing value come back as : instead of ?, so that it gets a
        // message of its own.
        const int code = ::getopt_long(argc, argv, ":C:e:d:h", kLongOptions, &index);
        if (code == -1)
            break;
        if (takeSendOption(code, scan))
            continue;
        switch (code) {
        case 'C':
            // An empty profileDirectory stands for the current directory, so an empty value given
            // on purpose is refused rather than taken for the default.
            if (*::optarg == '\0')
                return std::string("-C: the profile directory is empty");
            scan.options.profileDirectory = ::optarg;
            break;
        case kListEchoes:
            scan.listEchoes = true;
            break;
        case kWatch:
            scan.watch = true;
            break;
        case 'h':
            scan.help = true;
            break;
        case kVersion:
            scan.version = true;
            break;
        case ':':
            return spelled(::optopt != 0 ? ::optopt : kLongOptions[index].val) + " needs a value";
        default:
            // For an unknown letter, optopt holds that letter. For an unknown long option it is 0
            // and optind has already moved past the argument, so the one before optind is quoted.
            return ::optopt != 0 ? "unknown option -" + std::string(1, static_cast<char>(::optopt))
                                 : "unknown option " + std::string(argv[::optind - 1]);
        }
    }
    // By default getopt_long moves operands behind the options, so a.zip -e X b.zip leaves both
    // files here, in their order.
    scan.operands.assign(argv + ::optind, argv + argc);
    return scan;
}

// The mode the options choose, once they are known to go together.
ParsedOptions chooseMode(Scan scan) {
    HatchOptions& o = scan.options;
    // Settled before the checks on combinations, so --help --watch --json still gives Help, and
    // Help wins over Version. An option that cannot be read has failed before this.
    if (scan.help || scan.version) {
        o.mode = scan.help ? HatchOptions::Mode::Help : HatchOptions::Mode::Version;
        return ParsedOptions{o, {}};
    }
    if (scan.watch && scan.listEchoes)
        return fail("--watch does not go with --list-echoes");
    if (scan.watch) {
        // The rules in dresk.ini say what goes where.
        if (!scan.sendOption.empty())
            return fail("--watch does not go with " + scan.sendOption +
                        "; the rules in dresk.ini say what to send");
        if (!scan.operands.empty())
            return fail("--watch takes no FILE; the rules in dresk.ini name the folders");
        o.mode = HatchOptions::Mode::Watch;
        return ParsedOptions{o, {}};
    }
    if (scan.listEchoes) {
        if (!scan.sendOption.empty())
            return fail("--list-echoes does not go with " + scan.sendOption);
        if (scan.operands.size() > 1)
            return fail("--list-echoes takes at most one TEXT");
        o.mode = HatchOptions::Mode::ListEchoes;
        if (!scan.operands.empty())
            o.listed = scan.operands.front();
        return ParsedOptions{o, {}};
    }
    // Only a send gets this far; in the other modes sendOption has already led to a refusal of
    // either option.
    if (scan.again && scan.skipSent)
        return fail("--again and --skip-sent exclude each other");
    // An empty value for -e counts as no echo.
    if (o.echo.empty())
        return fail("no echo: name one with -e ECHO");
    if (scan.operands.empty())
        return fail("no file to hatch");
    // The mode is not set here because Send is its default.
    o.files = std::move(scan.operands);
    return ParsedOptions{o, {}};
}

} // namespace

ParsedOptions parseOptions(int argc, char* argv[]) {
    std::variant<Scan, std::string> scan = scanOptions(argc, argv);
    if (auto* error = std::get_if<std::string>(&scan))
        return fail(std::move(*error));
    return chooseMode(std::move(std::get<Scan>(scan)));
}

std::string usageText() {
    // Written by hand: a change to kLongOptions or to the rules in chooseMode has to be made here
    // as well.
    return "Usage: dresk-hatch [-C DIR] -e ECHO [-d TEXT] [--own-description] [--delete]\n"
           "                   [--again | --skip-sent] [--dry-run] [--json] FILE...\n"
           "       dresk-hatch [-C DIR] --list-echoes [TEXT]\n"
           "       dresk-hatch [-C DIR] --watch\n"
           "\n"
           "Hatches each FILE into the file echo ECHO by running the processor once per file,\n"
           "with the profile, journal and guard of dresk.\n"
           "\n"
           "  -C, --directory=DIR     the profile directory holding dresk.ini (default: the\n"
           "                          current directory); the journal dresk.log lies beside it\n"
           "  -e, --echo=ECHO         the echo, as the configuration declares it (any letter "
           "case)\n"
           "  -d, --description=TEXT  the description, in the terminal's code set\n"
           "      --own-description   each file gets the description it carries (FILE_ID.DIZ,\n"
           "                          FILES.BBS, DESCRIPT.ION); TEXT serves files without one\n"
           "      --delete            delete each file whose run succeeded, once all have run\n"
           "      --again             send files sent into ECHO before as well\n"
           "      --skip-sent         send only the files not sent into ECHO before\n"
           "      --dry-run           print each run's command, quoted for sh; run nothing\n"
           "      --json              one JSON object per file instead of a line\n"
           "      --list-echoes       print the echoes whose names hold TEXT, one a line\n"
           "      --watch             hatch what arrives in the folders of the [watch.NAME]\n"
           "                          sections of dresk.ini, until SIGTERM; SIGHUP reads them\n"
           "                          again\n"
           "  -h, --help              print this help\n"
           "      --version           print the version\n"
           "\n"
           "Without --again or --skip-sent, files sent into ECHO before hold the send back.\n"
           "Exit status: 0 every file sent; 1 a run failed; 2 usage or configuration error,\n"
           "nothing run; 3 held back by earlier sends, nothing run; 128+N ended by signal N.\n"
           "See dresk-hatch(1).\n";
}

} // namespace dresk
