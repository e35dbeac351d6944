#pragma once

#include "catalogue/EchoLookup.h"
#include "text/CodePages.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dresk {

// One watched folder of dresk.ini: a section [watch.NAME] whose files go into one echo.
//
//     [watch.nodelist]
//     dir=/home/sysop/incoming/nodelist   the folder; a relative one lies in the profile
//     mask=NODELIST.*;NODEDIFF.*          the file-type filter's masks; every file without it
//     echo=R50.NODELIST                   an echo the configuration declares
//     desc=Nodelist of region 50          the description, UTF-8, sent in "ANSI"
//     owndesc=0                           1: each file's own description first
//     delete=1                            1: a file sent is deleted
//     settle=10                           seconds a file must stay unchanged; default 10
//     retry=60,300,1800                   seconds before each new run of a file that failed
struct WatchRule {
    std::string name;      // the section's name after "watch."
    std::string directory; // absolute, its bytes as written
    std::string mask;      // "*" when none is given
    std::string echo;      // as the configuration spells it, in "ANSI"
    std::string description;
    bool ownDescriptions = false;
    bool deleteAfterSend = false;
    std::chrono::seconds settle{10};
    std::vector<std::chrono::seconds> retries{std::chrono::seconds(60), std::chrono::seconds(300),
                                              std::chrono::seconds(1800)};
};

inline constexpr std::string_view kWatchSectionPrefix = "watch.";
inline constexpr std::chrono::seconds kMaxSettle{86400};
inline constexpr std::chrono::seconds kMaxRetryDelay{86400};
inline constexpr std::size_t kMaxRetries = 10;

// The rules of dresk.ini, or every reason they cannot all be followed; there is no partial
// result, so that a watcher never starts with a rule silently left out.
struct WatchRulesRead {
    std::vector<WatchRule> rules;
    // One message per fault, naming its section and key: "[watch.a] echo=X: ...".
    std::vector<std::string> problems;
};

// Reads every [watch.NAME] section of iniText. A rule is refused for a missing dir or echo,
// an echo the configuration does not declare, a folder that cannot be read, a folder another
// rule watches, a key it does not know, a description "ANSI" cannot hold and a value out of
// range. No section at all is a problem too: there is nothing to watch.
WatchRulesRead readWatchRules(std::string_view iniText, const std::string& profileDirectory,
                              const EchoLookup& echoes, const CodePages& pages);

// The folder a rule's dir names: absolute (a relative one lies in profileDirectory), spelt
// one way, without a slash at its end; empty for an empty dir.
std::string watchedFolder(const std::string& dir, const std::string& profileDirectory);

// The entries of one [watch.NAME] section, as key and value, in their order.
using WatchEntries = std::vector<std::pair<std::string, std::string>>;

struct WatchSection {
    std::string name; // after "watch."
    WatchEntries entries;
};

// Every [watch.NAME] section of iniText as it is written, in file order, good or not.
std::vector<WatchSection> watchSections(std::string_view iniText);

struct WatchRuleProblem {
    std::string key; // what it is about: "dir", "echo"... or "" for the name
    std::string message;
};

// One rule before it is written: rule when it would be followed, else every reason why not.
struct WatchRuleCheck {
    std::optional<WatchRule> rule;
    std::vector<WatchRuleProblem> problems;
};

// Checks the rule that [watch.name] with these entries would be, beside otherRules (the
// other sections, without the one being edited): each message is the one readWatchRules
// gives for it, as it is read by the same steps. A folder another rule watches is told
// whichever rule comes first in the file. Beyond what readWatchRules says: a name another
// rule has already (only the first section of a name counts), and a name or value that
// dresk.ini could not hold.
WatchRuleCheck checkWatchRule(std::string_view name, const WatchEntries& entries,
                              const std::string& profileDirectory, const EchoLookup& echoes,
                              const CodePages& pages, const std::vector<WatchSection>& otherRules);

// The names of the files of folder that mask ("*" when empty) admits now, as the watcher
// sees them, in the order of the file list. Throws ListingError as listDirectory does.
std::vector<std::string> filesMatching(const std::string& folder, const std::string& mask);

} // namespace dresk
