#include "describe/IsolatedArchiveScan.h"

#include "base/ChildProcess.h"
#include "base/FileDescriptor.h"
#include "base/Paths.h"
#include "describe/ArchiveHelperPaths.h"
#include "describe/ArchiveScanFrame.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dresk {

namespace {

using Clock = std::chrono::steady_clock;

// The longest the wait goes without looking at the cancel flag and the clock.
constexpr std::chrono::milliseconds kTick{50};

bool isCancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The path of our executable; still its old directory after an upgrade replaced the file, when
// the kernel adds " (deleted)" to the name.
std::string ownExecutable() {
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return {};
    }
    path.resize(static_cast<std::size_t>(length));
    return path;
}

// One run of the helper: started, read, and never left running.
class HelperRun {
public:
    HelperRun(const ArchiveHelper& helper, const std::atomic<bool>* cancel, IsolatedScan& result)
        : deadline_(Clock::now() + helper.timeLimit), helper_(helper), cancel_(cancel),
          result_(result) {}
    // However the run is left, the helper is gone before the ChildProcess waits for it.
    ~HelperRun() { stop(); }
    HelperRun(const HelperRun&) = delete;
    HelperRun& operator=(const HelperRun&) = delete;

    // The outcome once the helper has answered or been stopped. Only an answer fills in
    // result_.scan.
    ArchiveOutcome run(int fd) {
        if (helper_.path.empty()) {
            return ArchiveOutcome::HelperFailed;
        }
        FileDescriptor writeEnd;
        {
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC) != 0) {
                return ArchiveOutcome::HelperFailed;
            }
            output_.reset(fds[0]);
            writeEnd.reset(fds[1]);
        }
        // poll says when there is something to read; a read must never wait all the same.
        if (::fcntl(output_.get(), F_SETFL, O_NONBLOCK) != 0) {
            return ArchiveOutcome::HelperFailed;
        }
        ChildSetup setup;
        setup.descriptors = {{writeEnd.get(), STDOUT_FILENO}, {fd, kHelperArchiveDescriptor}};
        // Whatever the helper might start goes with it.
        setup.ownProcessGroup = true;
        // The processor time bound works by SIGXCPU, whatever we ignore.
        setup.defaultSignals = {SIGXCPU, SIGPIPE};
        if (child_.start({helper_.path}, setup) != 0) {
            return ArchiveOutcome::HelperFailed;
        }
        // Only the helper holds the write end now, so that its end shows as end of file.
        writeEnd.reset();
        return supervise();
    }

private:
    // Kills the helper if it still runs, and waits for it.
    void stop() {
        if (child_.running()) {
            child_.signal(SIGKILL);
            child_.wait(0);
            result_.usage.peakMemoryKiB = child_.usage().ru_maxrss;
        }
    }

    ArchiveOutcome supervise() {
        FileDescriptor exitNotice = child_.exitNotice();
        std::array<char, 16 * 1024> buffer;
        for (;;) {
            if (isCancelled(cancel_)) {
                stop();
                return ArchiveOutcome::Cancelled;
            }
            const Clock::time_point now = Clock::now();
            if (now >= deadline_) {
                stop();
                return ArchiveOutcome::TimedOut;
            }
            if (!output_.valid() && child_.wait(WNOHANG)) {
                result_.usage.peakMemoryKiB = child_.usage().ru_maxrss;
                return answer();
            }
            // Until the output ends, the helper is watched through it; after that, through
            // the notice of its exit (or by the tick where there is none).
            pollfd watched{};
            nfds_t count = 0;
            if (output_.valid()) {
                watched = {output_.get(), POLLIN, 0};
                count = 1;
            } else if (exitNotice.valid()) {
                watched = {exitNotice.get(), POLLIN, 0};
                count = 1;
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now);
            const int timeout = static_cast<int>(std::min(left, kTick).count());
            const int ready = ::poll(&watched, count, timeout);
            if (ready < 0 && errno != EINTR) {
                stop(); // no memory for poll: nothing can be watched
                return ArchiveOutcome::HelperFailed;
            }
            if (ready <= 0) {
                continue;
            }
            if (!output_.valid()) {
                if (!child_.wait(WNOHANG)) {
                    exitNotice.reset(); // it lied; the ticks will do
                    continue;
                }
                result_.usage.peakMemoryKiB = child_.usage().ru_maxrss;
                return answer();
            }
            const ssize_t got = ::read(output_.get(), buffer.data(), buffer.size());
            if (got > 0) {
                received_.append(buffer.data(), static_cast<std::size_t>(got));
                if (received_.size() > kArchiveScanFrameLimit) {
                    stop(); // more than any answer: the helper has gone astray
                    return ArchiveOutcome::HelperFailed;
                }
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                output_.reset();
            }
        }
    }

    // What the helper said, now that it has ended.
    ArchiveOutcome answer() {
        const int status = child_.status();
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return ArchiveOutcome::HelperFailed;
        }
        std::optional<ArchiveScan> scan = decodeArchiveScan(received_);
        if (!scan) {
            return ArchiveOutcome::HelperFailed;
        }
        result_.scan = std::move(*scan);
        return result_.scan.outcome;
    }

    const Clock::time_point deadline_;
    const ArchiveHelper& helper_;
    const std::atomic<bool>* cancel_;
    IsolatedScan& result_;
    ChildProcess child_;
    FileDescriptor output_;
    std::string received_;
};

} // namespace

std::string findArchiveHelper() {
    std::vector<std::string> candidates;
    if (const std::string self = ownExecutable(); !self.empty()) {
        const std::string directory = directoryOf(self);
        candidates.push_back(joinPath(directory, DRESK_ARCHIVE_HELPER_NAME));
        candidates.push_back(joinPath(joinPath(directory, DRESK_ARCHIVE_HELPER_FROM_BINDIR),
                                      DRESK_ARCHIVE_HELPER_NAME));
    }
    candidates.push_back(DRESK_ARCHIVE_HELPER_BUILD_PATH);
    for (const std::string& candidate : candidates) {
        if (isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

IsolatedScan scanArchiveIsolated(int fd, const ArchiveHelper& helper,
                                 const std::atomic<bool>* cancel) {
    IsolatedScan result;
    if (isCancelled(cancel)) {
        result.scan.outcome = ArchiveOutcome::Cancelled;
        return result;
    }
    ArchiveOutcome outcome = ArchiveOutcome::HelperFailed;
    {
        HelperRun run(helper, cancel, result);
        outcome = run.run(fd);
    }
    // Only a helper's whole answer fills in the entries, with this outcome.
    result.scan.outcome = outcome;
    return result;
}

} // namespace dresk
