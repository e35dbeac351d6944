#pragma once

#include "catalogue/EchoList.h"
#include "cli/HatchOptions.h"
#include "profile/Profile.h"
#include "send/SendPlan.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dresk {

// A message of dresk-hatch on standard error: "dresk-hatch: text".
void say(const std::string& text);

std::string errorText(int error);

// Everything a command needs of the profile and the configuration.
struct Setup {
    std::string currentDirectory;
    Profile profile;
    std::string terminalCodeSet; // of what was typed, and of what is shown
    std::shared_ptr<const EchoList> echoes;

    const CodePages& pages() const { return profile.pages(); }
};

// Reads dresk.ini and the echo list, or says what is missing; nothing then.
std::optional<Setup> readSetup(const HatchOptions& options, bool needProcessor);

// What every send of this profile shares, whatever its files: the processor, the
// configuration, the code pages, the length of descriptions from files, where the processor
// runs and the journal.
SendPlan basePlan(const Setup& setup);

// An echo name (bytes of the "ANSI" code page) as the terminal shows it.
std::string shown(const Setup& setup, std::string_view ansi);

// A text typed on the terminal in the "ANSI" code page of the echo names; nothing when it
// has a character that code page lacks (no echo can then be named so).
std::optional<std::string> typedAsAnsi(const Setup& setup, const std::string& typed);

} // namespace dresk
