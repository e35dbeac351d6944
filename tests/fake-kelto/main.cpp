// A stand-in for the file-echo processor: it records what it was given and behaves as the
// FAKE_KELTO_* environment variables say (see tests/support/FakeKelto.h).

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../support/FakeKelto.h"

namespace {

long envNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0') {
        std::fprintf(stderr, "fake-kelto: %s is not a number: %s\n", name, text);
        std::exit(120);
    }
    return value;
}

void sleepMs(long ms) {
    timespec left{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool writeAll(int fd, std::string_view text) {
    return writeAll(fd, text.data(), text.size());
}

std::string currentDirectory() {
    std::vector<char> buffer(256);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return "<getcwd failed>";
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

void record(const char* file, int argc, char** argv) {
    const std::string text = dresk::test::encodeFakeKeltoRecord(
        std::vector<std::string>(argv, argv + argc), currentDirectory());
    const int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    // One write per record keeps records whole when several runs share a file.
    if (fd < 0 || !writeAll(fd, text)) {
        std::perror("fake-kelto: record");
        std::exit(121);
    }
    ::close(fd);
}

void reportStdin() {
    struct stat in {};
    struct stat null {};
    const bool isNull = ::fstat(STDIN_FILENO, &in) == 0 && ::stat("/dev/null", &null) == 0 &&
                        in.st_dev == null.st_dev && in.st_ino == null.st_ino;
    writeAll(STDOUT_FILENO, isNull ? "stdin: null\n" : "stdin: other\n");
}

void linger(long ms) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Keeps the inherited stdout open while the processor itself has long exited.
        sleepMs(ms);
        ::_exit(0);
    }
    if (pid < 0) {
        std::perror("fake-kelto: fork");
        std::exit(122);
    }
    writeAll(STDOUT_FILENO, "grandchild " + std::to_string(pid) + "\n");
}

// The status to exit with on SIGTERM; negative: carry on.
volatile sig_atomic_t termExit = -1;

void catchTerm(long exitStatus) {
    termExit = static_cast<sig_atomic_t>(exitStatus);
    struct sigaction action {};
    // Caught rather than ignored, so that the output shows the signal arrived.
    action.sa_handler = [](int) {
        if (termExit >= 0) {
            ::_exit(termExit);
        }
        static constexpr char kNote[] = "ignored SIGTERM\n";
        // A failed write changes nothing here; a handler may only make safe calls.
        [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, kNote, sizeof kNote - 1);
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0) {
        std::perror("fake-kelto: sigaction");
        std::exit(124);
    }
}

void closeOutput() {
    // What `exec >/dev/null 2>&1` does in a script.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0 || ::dup2(null, STDERR_FILENO) < 0) {
        std::exit(125);
    }
    ::close(null);
}

void announceReady(const std::string& file) {
    // Written aside and renamed, so that a waiting test never reads half a line.
    const std::string part = file + ".part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || !writeAll(fd, std::to_string(::getpid()) + "\n") || ::close(fd) != 0 ||
        ::rename(part.c_str(), file.c_str()) != 0) {
        std::exit(126);
    }
}

void print(std::size_t count) {
    // Odd-sized chunks, so that the reader's buffer boundaries fall anywhere.
    constexpr std::size_t kChunk = 7919;
    std::string chunk;
    for (std::size_t done = 0; done < count; done += chunk.size()) {
        chunk.clear();
        const std::size_t size = std::min(kChunk, count - done);
        for (std::size_t i = 0; i < size; ++i) {
            chunk += dresk::test::fakeKeltoOutputByte(done + i);
        }
        if (!writeAll(STDOUT_FILENO, chunk)) {
            std::exit(123);
        }
    }
    writeAll(STDOUT_FILENO, dresk::test::kFakeKeltoLastLine);
}

} // namespace

int main(int argc, char** argv) {
    if (const long status = envNumber("FAKE_KELTO_TERM_EXIT", -1); status >= 0) {
        catchTerm(status);
    } else if (envNumber("FAKE_KELTO_IGNORE_TERM", 0) != 0) {
        catchTerm(-1);
    }
    if (const long ms = envNumber("FAKE_KELTO_LINGER_MS", 0); ms > 0) {
        linger(ms);
    }
    if (envNumber("FAKE_KELTO_CLOSE_OUTPUT", 0) != 0) {
        closeOutput();
    }
    if (const char* file = std::getenv("FAKE_KELTO_READY"); file != nullptr && *file != '\0') {
        announceReady(file);
    }
    if (const long ms = envNumber("FAKE_KELTO_SLEEP_MS", 0); ms > 0) {
        sleepMs(ms);
    }
    if (envNumber("FAKE_KELTO_REPORT_STDIN", 0) != 0) {
        reportStdin();
    }
    if (const char* text = std::getenv("FAKE_KELTO_STDERR"); text != nullptr) {
        writeAll(STDERR_FILENO, text);
    }
    if (const long count = envNumber("FAKE_KELTO_PRINT_BYTES", -1); count >= 0) {
        print(static_cast<std::size_t>(count));
    }
    // Recorded after the output, so that a record shows the run got that far.
    if (const char* file = std::getenv("FAKE_KELTO_RECORD"); file != nullptr && *file != '\0') {
        record(file, argc, argv);
    }
    if (envNumber("FAKE_KELTO_CRASH", 0) != 0) {
        // SIGKILL rather than SIGSEGV: a sanitizer runtime would turn a SIGSEGV into an
        // ordinary exit, and no core file is written.
        ::kill(::getpid(), SIGKILL);
    }
    if (const char* text = std::getenv("FAKE_KELTO_FAIL_MATCHING");
        text != nullptr && *text != '\0') {
        for (int i = 1; i < argc; ++i) {
            if (std::strstr(argv[i], text) != nullptr) {
                writeAll(STDOUT_FILENO, std::string("cannot hatch ") + argv[i] + "\n");
                return 1;
            }
        }
    }
    return static_cast<int>(envNumber("FAKE_KELTO_EXIT", 0));
}
