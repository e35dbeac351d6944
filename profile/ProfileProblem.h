#pragma once

#include <string>

namespace dresk {

// Something about a profile that a front end should tell the sysop.
struct ProfileProblem {
    enum class Kind {
        SettingsUnreadable,      // dresk.ini is there but could not be read (subject: its path)
        UnknownCodePage,         // subject: the entry as "key=value"; the locale's is used
        NoConfiguration,         // [path] config= is not set (subject: dresk.ini's path)
        NoProcessor,             // [path] kelto= is not set (subject: dresk.ini's path)
        ConfigurationUnreadable, // subject: the configuration's path
        IncludeUnreadable,       // subject: an included file's path; its echoes are left out
        WatchRule,               // subject: the rule's fault, "[watch.a] echo=X: ..."
    };
    Kind kind = Kind::SettingsUnreadable;
    std::string subject;
    int error = 0; // errno, where a system call failed

    friend bool operator==(const ProfileProblem&, const ProfileProblem&) = default;
};

// The problem in English, for dresk-hatch and the watcher's log: one sentence without a
// final stop. codeSet is what an unknown code page is replaced with.
std::string describeProblem(const ProfileProblem& problem, const std::string& codeSet);

} // namespace dresk
