// dresk-hatch: the send of dresk from a terminal and from scripts. Every rule of the send is
// the core's (send/); this only reads the command line and says what happened.
#include "base/Console.h"
#include "cli/HatchOptions.h"
#include "cli/HatchRun.h"
#include "cli/Interruption.h"
#include "cli/WatchRun.h"
#include "dresk_version.h"

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    using namespace dresk;
    // The terminal's code set decides how typed texts and shown names are converted, and the
    // file system's names are in it: as in the window.
    std::setlocale(LC_ALL, "");
    useUtf8Console();
    // Each line said reaches a log or a service manager's journal as it is written, even when
    // standard error is a file (which Windows' C library would otherwise buffer).
    std::setvbuf(stderr, nullptr, _IONBF, 0);

    // The words as the program reads them everywhere (on Windows, UTF-8 from the UTF-16 line).
    std::vector<std::string> words = programArguments(argc, argv);
    std::vector<char*> wordPointers;
    for (std::string& word : words)
        wordPointers.push_back(word.data());
    wordPointers.push_back(nullptr);
    const ParsedOptions parsed =
        parseOptions(static_cast<int>(words.size()), wordPointers.data());
    if (!parsed.options) {
        std::fprintf(stderr, "dresk-hatch: %s\nTry 'dresk-hatch --help' for more.\n",
                     parsed.error.c_str());
        return exitstatus::kUsage;
    }
    const HatchOptions& options = *parsed.options;
    switch (options.mode) {
    case HatchOptions::Mode::Help:
        std::fputs(usageText().c_str(), stdout);
        return exitstatus::kSent;
    case HatchOptions::Mode::Version:
        std::fputs("dresk-hatch " DRESK_VERSION "\n"
                   "License GPL-3.0-or-later: GNU GPL version 3 or later "
                   "<https://gnu.org/licenses/gpl.html>.\n",
                   stdout);
        return exitstatus::kSent;
    case HatchOptions::Mode::Watch:
        // Signals there stop the watcher, or have it read its rules again.
        return runWatch(options);
    case HatchOptions::Mode::Send:
    case HatchOptions::Mode::ListEchoes:
        break;
    }

    // Before anything is read, so that no signal finds the program without its handler.
    static SendControl control;
    Interruption::install(control);
    const int status = runHatch(options, control);
    std::fflush(stdout);
    if (const int signal = Interruption::signal(); signal != 0)
        return exitstatus::kSignalled + signal;
    return status;
}
