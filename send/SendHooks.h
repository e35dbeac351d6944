#pragma once

#include "send/SendReport.h"

#include <cstddef>
#include <string>
#include <vector>

namespace dresk {

// Follows a send file by file. Its functions are called on the thread that runs the send,
// which for the window is a worker and never the window's own: an implementation hands what
// it learns over to its own thread and touches no widget. An exception from it ends the send
// where it is, deleting nothing.
class SendObserver {
public:
    virtual ~SendObserver() = default;
    // Before the file index of count is read (its checksum, its own description).
    virtual void checking(std::size_t index, std::size_t count, const std::string& path) {
        (void)index, (void)count, (void)path;
    }
    // Before run index of count (counted among the files that run, from 0).
    virtual void starting(std::size_t index, std::size_t count, const std::string& path) {
        (void)index, (void)count, (void)path;
    }
    // After that run, with the same index. Files are deleted only once every run is over, so
    // file.deleted is still false here.
    virtual void finished(std::size_t index, const FileReport& file) { (void)index, (void)file; }
};

// What to do with files that went into the same echo before.
enum class GuardAnswer {
    SendAgain,  // send every file
    SendOthers, // leave those files out
    Cancel,     // send nothing
};

// Asked, on the send's thread, when the journal holds earlier sends of some of the files into
// the same echo: the window asks the user, a command line follows its options, a watched
// folder leaves them out.
class SendQuestion {
public:
    virtual ~SendQuestion() = default;
    virtual GuardAnswer askAboutEarlierSends(const std::vector<EarlierFile>& earlier,
                                             const std::vector<FileReport>& files) = 0;
};

// Answers every question the same way.
class FixedAnswer : public SendQuestion {
public:
    explicit FixedAnswer(GuardAnswer answer) : answer_(answer) {}
    GuardAnswer askAboutEarlierSends(const std::vector<EarlierFile>&,
                                     const std::vector<FileReport>&) override {
        return answer_;
    }

private:
    GuardAnswer answer_;
};

} // namespace dresk
