// The bare side of the watched folders' benchmarks: what a watcher cannot do without, one
// posix_spawn + waitpid of the processor per file.
//
//   watch-timing loop KELTO CONFIG ECHO DIR
//       Reads the names in DIR (sorted, before the clock starts), then runs
//       KELTO -q -c CONFIG hatch DIR/NAME ECHO for each, one after the other: posix_spawn
//       and waitpid, nothing else (the child inherits the environment, standard input and
//       output). Prints "files N seconds S" (the loop alone, CLOCK_MONOTONIC); exit status
//       1 when a run did not exit with 0.
//   watch-timing floor RUNS PROCESSOR CONFIG ECHO
//       RUNS times: reads CLOCK_MONOTONIC, then runs PROCESSOR -q -c CONFIG hatch floor-I ECHO
//       the same way, and prints "floor-I NS" (the moment just before posix_spawn). With
//       watch-stamp as PROCESSOR, its record gives the moment it started, so the two give
//       what a spawn costs until the processor's first instruction.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

long long monotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Runs argv to its end; true when it exited with status 0.
bool run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& word : argv)
        args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (error != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(error));
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> namesIn(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        std::perror(directory.c_str());
        std::exit(2);
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

int loop(char** argv) {
    const std::string kelto = argv[2], config = argv[3], echo = argv[4], directory = argv[5];
    std::vector<std::string> paths;
    for (const std::string& name : namesIn(directory))
        paths.push_back(directory + "/" + name);
    const long long start = monotonicNs();
    for (const std::string& path : paths)
        if (!run({kelto, "-q", "-c", config, "hatch", path, echo})) {
            std::fprintf(stderr, "the run for %s failed\n", path.c_str());
            return 1;
        }
    const long long end = monotonicNs();
    std::printf("files %zu seconds %.6f\n", paths.size(), static_cast<double>(end - start) / 1e9);
    return 0;
}

int floor(char** argv) {
    const int runs = std::atoi(argv[2]);
    const std::string processor = argv[3], config = argv[4], echo = argv[5];
    for (int i = 0; i < runs; ++i) {
        const std::string file = "floor-" + std::to_string(i);
        const long long before = monotonicNs();
        if (!run({processor, "-q", "-c", config, "hatch", file, echo}))
            return 1;
        std::printf("%s %lld\n", file.c_str(), before);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "loop" && argc == 6)
        return loop(argv);
    if (mode == "floor" && argc == 6)
        return floor(argv);
    std::fprintf(stderr, "usage: see the head of bench/watch/watch_timing.cpp\n");
    return 2;
}
