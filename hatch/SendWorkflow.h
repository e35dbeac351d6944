#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "hatch/HatchCommand.h"
#include "hatch/ProcessRunner.h"

namespace dresk {

struct SendEntry {
    std::string name;
    bool selected = false;
};

// What one press of the send button reads from the main window and the start-up settings.
// Paths and names are bytes as the file system spells them; texts are in the ANSI code page.
struct SendRequest {
    std::string processorPath; // only whether one is set: the composer holds the one to run
    std::string currentFile;   // the focused file's path when it is selected, else empty
    int selectedCount = 0;
    std::vector<SendEntry> entries; // the file list in list order
    std::string listDirectory;
    int echoIndex = -1;
    std::string echoName;
    std::string description;
    bool deleteAfterSend = false;
    bool keepEchoSettings = false;
    std::string workingDirectory; // the directory shown in the tree; runs start there
};

enum class SendDecision { SingleFile, MultiFile, NotConfigured, NoEcho, NoFile };

SendDecision decide(const SendRequest& request);

// The files a send hatches, in list order: the current file for a single-file send, every
// selected entry joined to the list's directory for a multi-file send.
std::vector<std::string> sendTargets(const SendRequest& request, SendDecision decision);

// Lets the window follow a send and stop it between two files.
class SendObserver {
public:
    virtual ~SendObserver() = default;
    virtual void starting(std::size_t index, std::size_t count, const std::string& path) {
        (void)index, (void)count, (void)path;
    }
    virtual bool cancelRequested() { return false; }
    virtual void idle() {}
};

struct FileResult {
    std::string path;
    bool ran = false; // false when the send was cancelled before this file
    RunResult run;
    bool deleted = false;
    int deleteError = 0; // errno of a deletion that failed
};

struct SendResult {
    std::vector<FileResult> files;

    std::size_t sentCount() const;
    bool allSent() const { return sentCount() == files.size(); }
    std::size_t deletedCount() const;
    std::size_t deleteFailures() const;

    // What the window does afterwards.
    bool resetEchoAndDescription = false;
    bool uncheckDelete = false;
    bool rereadList = false;
};

// Hatches the targets of request one after another and deletes, when asked, exactly the
// files whose own run started and exited with status 0. Every command is composed before
// the first run, so that a path the processor could never be given refuses the whole send
// (UnrepresentablePath) before anything has happened.
SendResult performSend(const SendRequest& request, SendDecision decision,
                       const HatchComposer& composer, SendObserver& observer);

} // namespace dresk
