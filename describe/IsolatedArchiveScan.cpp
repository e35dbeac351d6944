#include "describe/IsolatedArchiveScan.h"

#include "base/ChildProcess.h"
#include "base/FileDescriptor.h"
#include "base/FileSystem.h"
#include "base/Io.h"
#include "base/Paths.h"
#include "describe/ArchiveHelperPaths.h"
#include "describe/ArchiveScanFrame.h"

#include <algorithm>
#include <array>
#include <cerrno>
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
        if (makeOutputPipe(output_, writeEnd) != 0) {
            return ArchiveOutcome::HelperFailed;
        }
        ChildSetup setup;
        setup.input = fd;
        setup.output = writeEnd.get();
        // Whatever the helper might start goes with it.
        setup.ownGroup = true;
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
            child_.kill();
            child_.wait(true);
            result_.usage.peakMemoryKiB = child_.peakMemoryKiB();
        }
    }

    ArchiveOutcome supervise() {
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
            if (!output_.valid() && child_.wait(false)) {
                result_.usage.peakMemoryKiB = child_.peakMemoryKiB();
                return answer();
            }
            // Until the output ends, the helper is watched through it; after that, for its
            // end alone.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now);
            const int timeout = static_cast<int>(std::min(left, kTick).count());
            const ChildWait seen = child_.waitFor(output_.valid() ? output_.get() : -1, timeout);
            if (seen == ChildWait::Failed) {
                stop(); // no memory to wait with: nothing can be watched
                return ArchiveOutcome::HelperFailed;
            }
            if (seen != ChildWait::Readable || !output_.valid()) {
                continue;
            }
            const ssize_t got = readRetry(output_.get(), buffer.data(), buffer.size());
            if (got > 0) {
                received_.append(buffer.data(), static_cast<std::size_t>(got));
                if (received_.size() > kArchiveScanFrameLimit) {
                    stop(); // more than any answer: the helper has gone astray
                    return ArchiveOutcome::HelperFailed;
                }
            } else if (got == 0 || errno != EAGAIN) {
                output_.reset();
            }
        }
    }

    // What the helper said, now that it has ended.
    ArchiveOutcome answer() {
        const ChildEnd& end = child_.end();
        if (!end.known || !end.exited || end.exitStatus != 0) {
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
    if (const std::string self = runningProgramPath(); !self.empty()) {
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
