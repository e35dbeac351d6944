#pragma once

#include <string>
#include <vector>

namespace dresk {

// The program's arguments as the program reads them: the bytes given on POSIX systems; on
// Windows the words of its UTF-16 command line in UTF-8, whatever the "ANSI" code page holds.
std::vector<std::string> programArguments(int argc, char** argv);

// Has fd read and write bytes as they are: Windows' C library opens the standard streams in
// text mode, which turns line ends and stops at Ctrl+Z; nothing to do elsewhere.
void useBinaryMode(int fd);

// Has what the program writes to a console shown as the UTF-8 it is (Windows' console shows
// its own code page otherwise); nothing to do elsewhere.
void useUtf8Console();

// Whether fd is a terminal that shows the escape sequences of a progress line (on Windows a
// console, switched to read them).
bool isTerminal(int fd);

// The requests to stop that reach a program run from a terminal or a service manager: SIGINT,
// SIGTERM and SIGHUP; on Windows Ctrl+C and Ctrl+Break (given as SIGINT) and the console's
// close, the user's logoff and the shutdown (given as SIGTERM). handler gets the number and
// may only do what a signal handler may (set lock-free atomics); on Windows it runs on a
// thread of its own. Interrupted system calls are restarted.
inline constexpr int kInterruptRequest = 2;  // SIGINT's number on every system
inline constexpr int kTerminateRequest = 15; // SIGTERM's
// SIGHUP, which asks a service to read its settings again; no such request reaches a Windows
// program.
inline constexpr int kReloadRequest = 1;
void handleStopRequests(void (*handler)(int));

} // namespace dresk
