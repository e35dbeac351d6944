#include "cli/TerminalProgress.h"

#include "base/Io.h"
#include "base/Paths.h"

#include "base/Console.h"

namespace dresk {

namespace {

// Back to the start of the line, and everything from there to its end erased.
constexpr std::string_view kEraseLine = "\r\x1B[K";

} // namespace

TerminalProgress::TerminalProgress(int fd) : fd_(fd), terminal_(isTerminal(fd)) {}

TerminalProgress::~TerminalProgress() {
    clear();
}

void TerminalProgress::checking(std::size_t index, std::size_t count, const std::string& path) {
    show("checking file", index, count, path);
}

void TerminalProgress::starting(std::size_t index, std::size_t count, const std::string& path) {
    show("file", index, count, path);
}

void TerminalProgress::show(const char* what, std::size_t index, std::size_t count,
                            const std::string& path) {
    if (!terminal_)
        return;
    std::string line(kEraseLine);
    line += what;
    line += ' ' + std::to_string(index + 1) + " of " + std::to_string(count) + ": ";
    line += fileNameOf(path);
    // A failed write of a progress line is no reason to stop a send.
    (void)writeAll(fd_, line);
    shown_ = true;
}

void TerminalProgress::clear() {
    if (shown_)
        (void)writeAll(fd_, kEraseLine);
    shown_ = false;
}

} // namespace dresk
