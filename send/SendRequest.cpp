/*
 * Turns the state of the form into a kind of send, that kind into the paths to hatch, and the
 * finished report into changes to the form.
 */
#include "send/SendRequest.h"

#include "base/Paths.h"
#include "send/SendReport.h"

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
    // Reached with a processor and an echo set: currentFile is empty, even if other entries are
    // selected, or nothing is selected.
    return SendDecision::NoFile;
}

std::vector<std::string> sendTargets(const SendRequest& request, SendDecision decision) {
    std::vector<std::string> targets;
    if (decision == SendDecision::SingleFile) {
        targets.push_back(request.currentFile);
    } else if (decision == SendDecision::MultiFile) {
        // The selected flags decide here; selectedCount is not consulted.
        for (const SendEntry& entry : request.entries)
            if (entry.selected)
                targets.push_back(joinPath(request.listDirectory, entry.name));
    }
    return targets;
}

FormAfterSend formAfterSend(const SendRequest& request, const SendReport& report) {
    FormAfterSend after;
    if (report.ending != SendEnding::Ran)
        return after;
    // One sent file is enough: with 2 sent and 1 failed the list is re-read, while the form stays.
    if (request.deleteAfterSend)
        after.rereadList = report.sentCount() > 0;
    if (report.allSent() && !request.keepEchoSettings) {
        after.resetEchoAndDescription = true;
        after.uncheckDelete = request.deleteAfterSend;
    }
    return after;
}

} // namespace dresk
