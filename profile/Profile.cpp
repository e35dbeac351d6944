/*
 * Turns a directory's dresk.ini into settings, code pages and a list of problems, then derives
 * from them what a send or a watcher needs. open() reads the text and hands parsed settings to the
 * constructor, which builds the code pages; the raw text is kept because watchRules() reads it
 * again. The const methods work from that state, and a missing or unreadable file still yields a
 * usable profile with default settings.
 */
#include "profile/Profile.h"

#include "base/Paths.h"
#include "base/WholeFile.h"

#include <utility>

namespace dresk {

Profile::Profile(std::string directory, Settings settings)
    : directory_(std::move(directory)), settings_(std::move(settings)),
      pages_(CodePages::create({}, {})) {
    std::vector<std::string> unknown;
    // Reads settings_, not the parameter, which the initialiser list has already moved from.
    // Entries that create() does not know come back in unknown, and each becomes a problem with
    // error 0, since no system call failed.
    pages_ = CodePages::create(settings_.ansiCodePage, settings_.oemCodePage, settings_.dizCodePage,
                               &unknown);
    for (std::string& entry : unknown)
        problems_.push_back({ProfileProblem::Kind::UnknownCodePage, std::move(entry), 0});
}

Profile Profile::open(std::string directory) {
    // Taken before directory is moved into the profile below; the path also serves as the subject
    // of a read problem.
    const std::string path = settingsPathIn(directory);
    WholeFileRead file = readWholeFile(path);
    if (file.status != WholeFileRead::Status::Read) {
        Profile profile(std::move(directory));
        // Only a failed read is reported; other statuses without text pass silently as a missing
        // file. Inserting at the front puts it ahead of any code page problems the constructor
        // added.
        if (file.status == WholeFileRead::Status::Failed)
            profile.problems_.insert(profile.problems_.begin(),
                                     {ProfileProblem::Kind::SettingsUnreadable, path, file.error});
        return profile;
    }
    // Parsing has to come before the next line, which moves the text away.
    Profile profile(std::move(directory), Settings::parse(file.text));
    profile.iniText_ = std::move(file.text);
    profile.missing_ = false;
    return profile;
}

std::string Profile::settingsPath() const {
    return settingsPathIn(directory_);
}

std::string Profile::journalPath() const {
    return joinPath(directory_, "dresk.log");
}

std::vector<ProfileProblem> Profile::missingPaths(bool needProcessor) const {
    std::vector<ProfileProblem> missing;
    // The two checks are independent, so both problems can be returned at once. A caller that runs
    // no processor passes false and hears only about the configuration.
    if (settings_.configPath.empty())
        missing.push_back({ProfileProblem::Kind::NoConfiguration, settingsPath(), 0});
    if (needProcessor && settings_.processorPath.empty())
        missing.push_back({ProfileProblem::Kind::NoProcessor, settingsPath(), 0});
    return missing;
}

EchoesLoad Profile::loadEchoes(const std::string& workingDirectory) const {
    EchoesLoad load;
    auto list = std::make_shared<EchoList>(EchoList::load(settings_.configPath, workingDirectory));
    // Must be spelled as the list spells the main file in its problems, because the two are
    // compared as plain strings: "a.cfg" with working directory "/w" is looked for as "/w/a.cfg".
    // A mismatch would report the configuration as an unreadable include.
    const std::string main = isAbsolutePath(settings_.configPath)
                                 ? settings_.configPath
                                 : joinPath(workingDirectory, settings_.configPath);
    // Assumed read until a problem names the main file; failed includes leave it true.
    load.configurationRead = true;
    for (const LoadProblem& problem : list->problems()) {
        const bool isMain = problem.path == main;
        if (isMain)
            load.configurationRead = false;
        load.problems.push_back({isMain ? ProfileProblem::Kind::ConfigurationUnreadable
                                        : ProfileProblem::Kind::IncludeUnreadable,
                                 problem.path, problem.error});
    }
    // Handed over last, as the loop walks problems owned by the list.
    load.echoes = std::move(list);
    return load;
}

WatchRulesRead Profile::watchRules(const EchoLookup& echoes) const {
    return readWatchRules(iniText_, directory_, echoes, pages_);
}

SendPlan Profile::sendDefaults(const std::string& workingDirectory) const {
    // Files, echo and typed description are not filled in here: the caller adds them for each
    // send.
    SendPlan plan;
    plan.processorPath = settings_.processorPath;
    plan.configPath = settings_.configPath;
    plan.pages = pages_;
    // The default applies only when the setting is absent; a length that is set is passed on as it
    // is.
    plan.descriptionLength = settings_.descriptionLength.value_or(kDefaultDescriptionLength);
    plan.ownDescriptions = settings_.descriptionsFromFiles;
    plan.guard = settings_.askBeforeSendingAgain;
    plan.workingDirectory = workingDirectory;
    plan.journalPath = journalPath();
    plan.archiveHelper = ArchiveHelper{findArchiveHelper()};
    return plan;
}

} // namespace dresk
