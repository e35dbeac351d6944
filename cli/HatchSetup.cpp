#include "cli/HatchSetup.h"

#include "base/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace dresk {

void say(const std::string& text) {
    const std::string line = "dresk-hatch: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string errorText(int error) {
    return std::strerror(error);
}

// Reads dresk.ini and the echo list, or says what is missing; nothing then.
std::optional<Setup> readSetup(const HatchOptions& options, bool needProcessor) {
    Setup setup;
    setup.currentDirectory = currentDirectory();
    if (setup.currentDirectory.empty()) {
        say("cannot tell the current directory: " + errorText(errno));
        return std::nullopt;
    }
    setup.terminalCodeSet = CodePages::localeCodeSet();
    const std::string profile = options.profileDirectory.empty()
                                    ? setup.currentDirectory
                                    : absolutePath(options.profileDirectory);
    const std::string ini = settingsPathIn(profile);
    const SettingsRead read = readSettings(ini);
    if (read.missing) {
        say("there is no dresk.ini in " + profile +
            " (run dresk-hatch in the profile directory, or name it with -C DIR)");
        return std::nullopt;
    }
    if (read.failed) {
        say("cannot read " + ini + ": " + errorText(read.error));
        return std::nullopt;
    }
    setup.startup = StartupSettings{profile, read.settings};
    const Settings& values = setup.startup.values;
    bool complete = true;
    if (values.configPath.empty()) {
        say(ini + " names no Olvane configuration: [path] config= is missing");
        complete = false;
    }
    if (needProcessor && values.processorPath.empty()) {
        say(ini + " names no processor: [path] kelto= is missing");
        complete = false;
    }
    if (!complete)
        return std::nullopt;

    std::vector<std::string> problems;
    setup.pages =
        CodePages::create(values.ansiCodePage, values.oemCodePage, values.dizCodePage, &problems);
    for (const std::string& problem : problems)
        say(ini + ": the code page " + problem + " is unknown; the locale's code set " +
            setup.pages.fileSystemName() + " is used in its place");

    // Relative paths of the configuration are taken from where the command runs, where the
    // processor runs too.
    setup.echoes =
        std::make_shared<const EchoList>(EchoList::load(values.configPath, setup.currentDirectory));
    const std::string main = values.configPath.front() == '/'
                                 ? values.configPath
                                 : joinPath(setup.currentDirectory, values.configPath);
    for (const LoadProblem& problem : setup.echoes->problems()) {
        if (problem.path == main) {
            say("cannot read the Olvane configuration " + main + ": " + errorText(problem.error));
            return std::nullopt;
        }
        say("cannot read " + problem.path + ", which the configuration includes: " +
            errorText(problem.error) + "; its echoes are left out");
    }
    return setup;
}

SendPlan basePlan(const Setup& setup) {
    SendPlan plan;
    const Settings& values = setup.startup.values;
    plan.processorPath = values.processorPath;
    plan.configPath = values.configPath;
    plan.pages = setup.pages;
    plan.descriptionLength = values.descriptionLength.value_or(kDefaultDescriptionLength);
    plan.workingDirectory = setup.currentDirectory;
    plan.journalPath = setup.startup.journalPath();
    return plan;
}

// An echo name (bytes of the "ANSI" code page) as the terminal shows it.
std::string shown(const Setup& setup, std::string_view ansi) {
    return convertCodePage(ansi, setup.pages.ansiName(), setup.terminalCodeSet)
        .value_or(std::string(ansi));
}

// A text typed on the terminal in the "ANSI" code page of the echo names; nothing when it
// has a character that code page lacks (no echo can then be named so).
std::optional<std::string> typedAsAnsi(const Setup& setup, const std::string& typed) {
    return convertCodePage(typed, setup.terminalCodeSet, setup.pages.ansiName());
}

} // namespace dresk
