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
    setup.profile =
        Profile::open(options.profileDirectory.empty() ? setup.currentDirectory
                                                       : absolutePath(options.profileDirectory));
    const Profile& profile = setup.profile;
    const std::string codeSet = profile.pages().fileSystemName();
    if (profile.settingsMissing() && profile.problems().empty()) {
        say("there is no dresk.ini in " + profile.directory() +
            " (run dresk-hatch in the profile directory, or name it with -C DIR)");
        return std::nullopt;
    }
    for (const ProfileProblem& problem : profile.problems()) {
        if (problem.kind == ProfileProblem::Kind::SettingsUnreadable) {
            say(describeProblem(problem, codeSet));
            return std::nullopt;
        }
    }
    const std::vector<ProfileProblem> missing = profile.missingPaths(needProcessor);
    for (const ProfileProblem& problem : missing)
        say(describeProblem(problem, codeSet));
    if (!missing.empty())
        return std::nullopt;
    for (const ProfileProblem& problem : profile.problems())
        say(profile.settingsPath() + ": " + describeProblem(problem, codeSet));

    // Relative paths of the configuration are taken from where the command runs, where the
    // processor runs too.
    EchoesLoad load = profile.loadEchoes(setup.currentDirectory);
    for (const ProfileProblem& problem : load.problems)
        say(describeProblem(problem, codeSet));
    if (!load.configurationRead)
        return std::nullopt;
    setup.echoes = std::move(load.echoes);
    return setup;
}

SendPlan basePlan(const Setup& setup) {
    return setup.profile.sendDefaults(setup.currentDirectory);
}

// An echo name (bytes of the "ANSI" code page) as the terminal shows it.
std::string shown(const Setup& setup, std::string_view ansi) {
    return convertCodePage(ansi, setup.pages().ansiName(), setup.terminalCodeSet)
        .value_or(std::string(ansi));
}

// A text typed on the terminal in the "ANSI" code page of the echo names; nothing when it
// has a character that code page lacks (no echo can then be named so).
std::optional<std::string> typedAsAnsi(const Setup& setup, const std::string& typed) {
    return convertCodePage(typed, setup.terminalCodeSet, setup.pages().ansiName());
}

} // namespace dresk
