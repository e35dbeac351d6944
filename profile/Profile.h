#pragma once

#include "catalogue/EchoList.h"
#include "profile/ProfileProblem.h"
#include "send/SendPlan.h"
#include "settings/Settings.h"
#include "text/CodePages.h"
#include "watch/WatchRules.h"

#include <memory>
#include <string>
#include <vector>

namespace dresk {

class EchoLookup;

// The echo list of a profile's configuration, and what kept any of it from being read.
struct EchoesLoad {
    std::shared_ptr<const EchoList> echoes;
    std::vector<ProfileProblem> problems;
    // The configuration itself could be read (its includes may still have failed).
    bool configurationRead = false;
};

// A profile: the directory that holds dresk.ini and the journal, as every front end opens it.
// Opening reads dresk.ini once and makes its code pages; the echo list, which may be large,
// is read on request, on whatever thread the caller chooses. Everything that goes wrong is a
// value among problems(), for each front end to say in its own words. A profile is not
// changed once opened: settings written later take effect when it is opened again.
class Profile {
public:
    // Reads directory's dresk.ini.
    static Profile open(std::string directory);
    // A profile of these settings, read from nowhere (a missing dresk.ini).
    explicit Profile(std::string directory = {}, Settings settings = {});

    const std::string& directory() const { return directory_; }
    std::string settingsPath() const;
    // The journal of sends, beside dresk.ini.
    std::string journalPath() const;

    const Settings& settings() const { return settings_; }
    // There was no dresk.ini: every setting is its default.
    bool settingsMissing() const { return missing_; }
    const CodePages& pages() const { return pages_; }
    // What is wrong with dresk.ini and its code pages (SettingsUnreadable, UnknownCodePage).
    const std::vector<ProfileProblem>& problems() const { return problems_; }
    // The paths a send needs that dresk.ini does not name (NoConfiguration, NoProcessor).
    std::vector<ProfileProblem> missingPaths(bool needProcessor) const;

    // Reads the configuration's echo list; relative paths are taken from workingDirectory,
    // where the processor runs too. Safe on any thread.
    EchoesLoad loadEchoes(const std::string& workingDirectory) const;

    // The watched folders of dresk.ini, checked against echoes.
    WatchRulesRead watchRules(const EchoLookup& echoes) const;
    // The [watch.NAME] sections of dresk.ini as they are written, for the settings window.
    std::vector<WatchSection> watchSections() const { return dresk::watchSections(iniText_); }

    // What every send of this profile shares, whatever its files: the processor, the
    // configuration, the code pages, the length of descriptions from files, the guard, the
    // journal, the archive helper, and where the processor runs.
    SendPlan sendDefaults(const std::string& workingDirectory) const;

private:
    std::string directory_;
    Settings settings_;
    std::string iniText_;
    bool missing_ = true;
    CodePages pages_;
    std::vector<ProfileProblem> problems_;
};

} // namespace dresk
