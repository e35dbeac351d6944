#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "hatch/HatchCommand.h"
#include "hatch/ProcessRunner.h"
#include "hatch/SendControl.h"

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

// One file of a send: its path, and the description its run gets when it has one of its
// own (in the ANSI code page) instead of the request's.
struct SendTarget {
    std::string path;
    std::optional<std::string> description;
};

struct FileResult {
    std::string path;
    bool ran = false; // false when the send was cancelled before this file
    RunResult run;    // run.stoppedByUser: cancelled while its processor ran
    bool deleted = false;
    int deleteError = 0; // errno of a deletion that failed
};

// Follows a send file by file. Its functions are called on the thread that runs
// performSend, which in the program is a worker thread and never the window's: an
// implementation hands what it learns over to the window's thread and touches no widget.
class SendObserver {
public:
    virtual ~SendObserver() = default;
    // Before the run for file index of count.
    virtual void starting(std::size_t index, std::size_t count, const std::string& path) {
        (void)index, (void)count, (void)path;
    }
    // After that run, with how it went. Files are deleted only once every run is over, so
    // file.deleted is still false here.
    virtual void finished(std::size_t index, const FileResult& file) { (void)index, (void)file; }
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
// files whose own run started and exited with status 0 without being stopped. Every command
// is composed before the first run, so that a path the processor could never be given
// refuses the whole send (UnrepresentablePath) before anything has happened. Once control
// is cancelled no further file is started (those are left with ran == false), and the
// processor under way is stopped as control says. Meant to run on a worker thread;
// control is what another thread uses to stop it. An exception from the observer ends the
// send where it is, deleting nothing.
SendResult performSend(const SendRequest& request, SendDecision decision,
                       const HatchComposer& composer, SendObserver& observer,
                       const SendControl& control);

// The same for targets chosen by the caller (some of sendTargets' files left out, or files
// with descriptions of their own), in the order given.
SendResult performSend(const SendRequest& request, const std::vector<SendTarget>& targets,
                       const HatchComposer& composer, SendObserver& observer,
                       const SendControl& control);

} // namespace dresk
