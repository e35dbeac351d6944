/*
 * Words each kind of profile problem as one English sentence built from its subject and, for
 * failed reads, the system's text for the errno. The switch has no default, so a compiler can warn
 * when a new kind lacks its sentence.
 */
#include "profile/ProfileProblem.h"

#include <cstring>

namespace dresk {

std::string describeProblem(const ProfileProblem& problem, const std::string& codeSet) {
    // Copied into a string at once, because strerror's buffer may be overwritten by a later call.
    const std::string error = problem.error != 0 ? std::strerror(problem.error) : std::string();
    switch (problem.kind) {
    case ProfileProblem::Kind::SettingsUnreadable:
        return "cannot read " + problem.subject + ": " + error;
    case ProfileProblem::Kind::UnknownCodePage:
        // With subject "key=value" and code set UTF-8: "the code page key=value is unknown; the
        // locale's code set UTF-8 is used in its place".
        return "the code page " + problem.subject + " is unknown; the locale's code set " +
               codeSet + " is used in its place";
    case ProfileProblem::Kind::NoConfiguration:
        return problem.subject + " names no Olvane configuration: [path] config= is missing";
    case ProfileProblem::Kind::NoProcessor:
        return problem.subject + " names no processor: [path] kelto= is missing";
    case ProfileProblem::Kind::ConfigurationUnreadable:
        return "cannot read the Olvane configuration " + problem.subject + ": " + error;
    case ProfileProblem::Kind::IncludeUnreadable:
        return "cannot read " + problem.subject + ", which the configuration includes: " + error +
               "; its echoes are left out";
    case ProfileProblem::Kind::WatchRule:
        // The subject is already the whole message, so nothing is put around it.
        return problem.subject;
    }
    // Reached only by a value outside the enumerators.
    return problem.subject;
}

} // namespace dresk
