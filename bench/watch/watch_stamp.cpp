// A stand-in processor that notes when it started: its first act is to read CLOCK_MONOTONIC
// (one clock for every process of the machine), then it appends one line
//     <monotonic ns> <the file it was given>\n
// to the file WATCH_STAMP_RECORD names, in one write, and exits with status 0. The file is
// the fifth word after the program's name, as the processor is called:
//     watch-stamp -q -c CONFIG hatch FILE ECHO [desc TEXT]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const char* record = std::getenv("WATCH_STAMP_RECORD");
    if (record == nullptr || argc < 6) {
        std::fputs("usage: WATCH_STAMP_RECORD=FILE watch-stamp -q -c CONFIG hatch FILE ECHO\n",
                   stderr);
        return 2;
    }
    char line[8192];
    const int length =
        std::snprintf(line, sizeof line, "%lld %s\n",
                      static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, argv[5]);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof line)
        return 3;
    const int fd = ::open(record, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, line, static_cast<std::size_t>(length)) != length) {
        std::perror("watch-stamp");
        return 4;
    }
    ::close(fd);
    return 0;
}
