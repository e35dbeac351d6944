#pragma once

#include <string>
#include <vector>

namespace dresk {

struct SendReport;

// One entry of the window's file list.
struct SendEntry {
    std::string name;
    bool selected = false;
};

// What one press of the send button reads from the main window and the start-up settings.
// Paths and names are bytes as the file system spells them.
struct SendRequest {
    std::string processorPath; // only whether one is set: the plan holds the one to run
    std::string currentFile;   // the focused file's path when it is selected, else empty
    int selectedCount = 0;
    std::vector<SendEntry> entries; // the file list in list order
    std::string listDirectory;
    int echoIndex = -1;
    bool deleteAfterSend = false;
    bool keepEchoSettings = false;
};

enum class SendDecision { SingleFile, MultiFile, NotConfigured, NoEcho, NoFile };

// Whether the press sends one file, several, or is answered with one of the three messages
// (checked in this order: no processor, no echo, no file).
SendDecision decide(const SendRequest& request);

// The files a send hatches, in list order: the current file for a single-file send, every
// selected entry joined to the list's directory for a multi-file send.
std::vector<std::string> sendTargets(const SendRequest& request, SendDecision decision);

// What the window does with its form once a send has ended.
struct FormAfterSend {
    bool resetEchoAndDescription = false; // the preferred echo again, no description
    bool uncheckDelete = false;
    bool rereadList = false;
};

// A send that left a file behind keeps the form as it was, so that it can be sent again;
// one that deleted files re-reads the list.
FormAfterSend formAfterSend(const SendRequest& request, const SendReport& report);

} // namespace dresk
