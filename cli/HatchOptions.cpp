#include "cli/HatchOptions.h"

#include <getopt.h>

namespace dresk {

namespace {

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

} // namespace

ParsedOptions parseOptions(int argc, char* argv[]) {
    HatchOptions o;
    bool again = false;
    bool skipSent = false;
    bool listEchoes = false;
    bool watch = false;
    bool help = false;
    bool version = false;
    // The options that only a send takes, for the message when they come with --list-echoes.
    std::string sendOption;
    ::opterr = 0;
    ::optind = 0; // also starts a fresh scan when called again
    for (;;) {
        int index = 0;
        const int code = ::getopt_long(argc, argv, ":C:e:d:h", kLongOptions, &index);
        if (code == -1)
            break;
        switch (code) {
        case 'C':
            if (*::optarg == '\0')
                return fail("-C: the profile directory is empty");
            o.profileDirectory = ::optarg;
            break;
        case 'e':
            o.echo = ::optarg;
            sendOption = "-e";
            break;
        case 'd':
            o.description = ::optarg;
            sendOption = "-d";
            break;
        case kOwnDescription:
            o.ownDescriptions = true;
            sendOption = spelled(code);
            break;
        case kDelete:
            o.deleteAfterSend = true;
            sendOption = spelled(code);
            break;
        case kAgain:
            again = true;
            o.earlierSends = GuardAnswer::SendAgain;
            sendOption = spelled(code);
            break;
        case kSkipSent:
            skipSent = true;
            o.earlierSends = GuardAnswer::SendOthers;
            sendOption = spelled(code);
            break;
        case kDryRun:
            o.dryRun = true;
            sendOption = spelled(code);
            break;
        case kJson:
            o.json = true;
            sendOption = spelled(code);
            break;
        case kListEchoes:
            listEchoes = true;
            break;
        case kWatch:
            watch = true;
            break;
        case 'h':
            help = true;
            break;
        case kVersion:
            version = true;
            break;
        case ':':
            return fail(spelled(::optopt != 0 ? ::optopt : kLongOptions[index].val) +
                        " needs a value");
        default: {
            const char* word = argv[::optind - 1];
            return fail(::optopt != 0
                            ? "unknown option -" + std::string(1, static_cast<char>(::optopt))
                            : "unknown option " + std::string(word));
        }
        }
    }
    std::vector<std::string> operands(argv + ::optind, argv + argc);

    if (help) {
        o.mode = HatchOptions::Mode::Help;
        return ParsedOptions{o, {}};
    }
    if (version) {
        o.mode = HatchOptions::Mode::Version;
        return ParsedOptions{o, {}};
    }
    if (watch && listEchoes)
        return fail("--watch does not go with --list-echoes");
    if (watch) {
        // The rules in dresk.ini say what goes where.
        if (!sendOption.empty())
            return fail("--watch does not go with " + sendOption +
                        "; the rules in dresk.ini say what to send");
        if (!operands.empty())
            return fail("--watch takes no FILE; the rules in dresk.ini name the folders");
        o.mode = HatchOptions::Mode::Watch;
        return ParsedOptions{o, {}};
    }
    if (listEchoes) {
        if (!sendOption.empty())
            return fail("--list-echoes does not go with " + sendOption);
        if (operands.size() > 1)
            return fail("--list-echoes takes at most one TEXT");
        o.mode = HatchOptions::Mode::ListEchoes;
        if (!operands.empty())
            o.listed = operands.front();
        return ParsedOptions{o, {}};
    }
    if (again && skipSent)
        return fail("--again and --skip-sent exclude each other");
    if (o.echo.empty())
        return fail("no echo: name one with -e ECHO");
    if (operands.empty())
        return fail("no file to hatch");
    o.files = std::move(operands);
    return ParsedOptions{o, {}};
}

std::string usageText() {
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
