#include "ui/send/SendJob.h"

#include "base/Paths.h"
#include "ui/common/PathBytes.h"

#include <chrono>

namespace dresk {

namespace {

QString shownName(const std::string& path) {
    return pathText(fileNameOf(path));
}

} // namespace

SendJob::SendJob(SendPlan plan, QObject* parent)
    : QObject(parent), plan_(std::move(plan)),
      control_(plan_.graceBeforeTerm, plan_.graceBeforeKill) {
    pool_.setMaxThreadCount(1);
    connect(&watcher_, &QFutureWatcher<WorkerResult<SendReport>>::finished, this, [this] {
        WorkerResult<SendReport> result = watcher_.result();
        if (result.value)
            report_ = std::move(*result.value);
        error_ = std::move(result.error);
        emit finished();
    });
}

SendJob::~SendJob() {
    stopNow();
    waitForFinished();
}

void SendJob::start() {
    watcher_.setFuture(
        runOnWorker(&pool_, [this] { return performSend(plan_, *this, *this, control_); }));
}

void SendJob::cancel() {
    control_.cancel();
    wakeWorker();
}

void SendJob::stopNow() {
    control_.stopNow();
    wakeWorker();
}

void SendJob::wakeWorker() {
    // Taken once, so that a worker between its look at the flag and its wait cannot miss it.
    { const std::lock_guard lock(answerMutex_); }
    answered_.notify_all();
}

void SendJob::waitForFinished() {
    watcher_.waitForFinished();
}

void SendJob::answer(GuardAnswer answer) {
    {
        const std::lock_guard lock(answerMutex_);
        answer_ = answer;
    }
    answered_.notify_all();
}

void SendJob::checking(std::size_t index, std::size_t count, const std::string& path) {
    emit checkingFile(static_cast<int>(index), static_cast<int>(count), shownName(path));
}

void SendJob::starting(std::size_t index, std::size_t count, const std::string& path) {
    emit startingFile(static_cast<int>(index), static_cast<int>(count), shownName(path));
}

GuardAnswer SendJob::askAboutEarlierSends(const std::vector<EarlierFile>& earlier,
                                          const std::vector<FileReport>& files) {
    std::unique_lock lock(answerMutex_);
    earlier_ = earlier;
    files_ = files;
    answer_.reset();
    lock.unlock();
    emit earlierSendsFound();
    lock.lock();
    // The worker waits here, not the window: the window asks and calls answer(). A cancel
    // or the end of the program ends the wait as well.
    answered_.wait(lock, [this] { return answer_.has_value() || control_.cancelled(); });
    return answer_.value_or(GuardAnswer::Cancel);
}

} // namespace dresk
