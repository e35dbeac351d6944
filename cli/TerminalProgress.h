#pragma once

#include "send/SendHooks.h"

namespace dresk {

// The progress of a send on a terminal: one line on standard error, "file i of n: name",
// redrawn in place as the send goes on, and gone once it is over. Where standard error is no
// terminal (a log file, a pipe, cron's mail) it writes nothing at all.
class TerminalProgress : public SendObserver {
public:
    explicit TerminalProgress(int fd);
    ~TerminalProgress() override;
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void checking(std::size_t index, std::size_t count, const std::string& path) override;
    void starting(std::size_t index, std::size_t count, const std::string& path) override;

    // Takes the line away, so that a message can be written in its place.
    void clear();

private:
    void show(const char* what, std::size_t index, std::size_t count, const std::string& path);

    int fd_;
    bool terminal_;
    bool shown_ = false;
};

} // namespace dresk
