#include "hatch/SendWorkflow.h"

#include "base/Paths.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace dresk {

SendDecision decide(const SendRequest& request) {
    const bool ready =
        !request.processorPath.empty() && !request.currentFile.empty() && request.echoIndex != -1;
    if (ready && request.selectedCount == 1)
        return SendDecision::SingleFile;
    if (ready && request.selectedCount > 1)
        return SendDecision::MultiFile;
    if (request.processorPath.empty())
        return SendDecision::NotConfigured;
    if (request.echoIndex == -1)
        return SendDecision::NoEcho;
    return SendDecision::NoFile;
}

std::vector<std::string> sendTargets(const SendRequest& request, SendDecision decision) {
    std::vector<std::string> targets;
    if (decision == SendDecision::SingleFile) {
        targets.push_back(request.currentFile);
    } else if (decision == SendDecision::MultiFile) {
        for (const SendEntry& entry : request.entries)
            if (entry.selected)
                targets.push_back(joinPath(request.listDirectory, entry.name));
    }
    return targets;
}

std::size_t SendResult::sentCount() const {
    return static_cast<std::size_t>(std::count_if(
        files.begin(), files.end(), [](const FileResult& f) { return f.run.succeeded(); }));
}

std::size_t SendResult::deletedCount() const {
    return static_cast<std::size_t>(
        std::count_if(files.begin(), files.end(), [](const FileResult& f) { return f.deleted; }));
}

std::size_t SendResult::deleteFailures() const {
    return static_cast<std::size_t>(std::count_if(
        files.begin(), files.end(), [](const FileResult& f) { return f.deleteError != 0; }));
}

SendResult performSend(const SendRequest& request, SendDecision decision,
                       const HatchComposer& composer, SendObserver& observer,
                       const SendControl& control) {
    std::vector<SendTarget> targets;
    for (std::string& path : sendTargets(request, decision))
        targets.push_back({std::move(path), std::nullopt});
    return performSend(request, targets, composer, observer, control);
}

SendResult performSend(const SendRequest& request, const std::vector<SendTarget>& targets,
                       const HatchComposer& composer, SendObserver& observer,
                       const SendControl& control) {
    std::vector<HatchCommand> commands;
    commands.reserve(targets.size());
    for (const SendTarget& target : targets)
        commands.push_back(composer.compose(target.path, request.echoName,
                                            target.description.value_or(request.description)));

    SendResult result;
    result.files.resize(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i)
        result.files[i].path = targets[i].path;
    for (std::size_t i = 0; i < targets.size() && !control.cancelled(); ++i) {
        FileResult& file = result.files[i];
        observer.starting(i, targets.size(), file.path);
        file.ran = true;
        file.run = run(commands[i], request.workingDirectory, control);
        observer.finished(i, file);
    }

    // Only now, with every run over, are files deleted; and only those that were sent.
    if (request.deleteAfterSend) {
        for (FileResult& file : result.files) {
            if (!file.run.succeeded())
                continue;
            if (::unlink(file.path.c_str()) == 0)
                file.deleted = true;
            else
                file.deleteError = errno;
        }
        result.rereadList = result.sentCount() > 0;
    }
    // A send that left files behind keeps the form as it was, so it can be sent again.
    if (result.allSent() && !request.keepEchoSettings) {
        result.resetEchoAndDescription = true;
        result.uncheckDelete = request.deleteAfterSend;
    }
    return result;
}

} // namespace dresk
