#pragma once

#include "hatch/SendControl.h"
#include "send/Send.h"
#include "ui/common/WorkerResult.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace dresk {

// Runs one send of the core on a worker thread and hands what it learns to the window's
// thread as queued signals; the window applies the report once, in a slot. When the journal
// holds earlier sends of the files, the worker waits (the window does not) until answer()
// is called. cancel() and stopNow() may be called at any time from the window's thread.
class SendJob : public QObject, private SendObserver, private SendQuestion {
    Q_OBJECT
public:
    explicit SendJob(SendPlan plan, QObject* parent = nullptr);
    // A job is only dropped once finished; should the program end first, the processor is
    // stopped rather than left running behind it.
    ~SendJob() override;

    void start();
    void cancel();
    void stopNow();
    bool cancelled() const { return control_.cancelled(); }

    // What the worker asks about, after earlierSendsFound(): the files that went into the
    // echo before, and every file of the send.
    const std::vector<EarlierFile>& earlier() const { return earlier_; }
    const std::vector<FileReport>& files() const { return files_; }
    void answer(GuardAnswer answer);

    // Only once finished() has been emitted: the report, or, should the send itself have
    // failed (out of memory), why; the report then holds no outcome of any file.
    const SendReport& report() const { return report_; }
    const QString& error() const { return error_; }

    // For the end of the program only: blocks until the worker is done.
    void waitForFinished();

signals:
    // Emitted on the worker, delivered queued.
    void checkingFile(int index, int count, const QString& fileName);
    void startingFile(int index, int count, const QString& fileName);
    void earlierSendsFound();
    void finished();

private:
    void checking(std::size_t index, std::size_t count, const std::string& path) override;
    void starting(std::size_t index, std::size_t count, const std::string& path) override;
    GuardAnswer askAboutEarlierSends(const std::vector<EarlierFile>& earlier,
                                     const std::vector<FileReport>& files) override;
    void wakeWorker();

    const SendPlan plan_;
    SendControl control_;
    // A send holds its thread as long as the processor runs: it must not take one of the
    // toolkit's shared pool, which also serves the painting of the window.
    QThreadPool pool_;
    QFutureWatcher<WorkerResult<SendReport>> watcher_;
    SendReport report_;
    QString error_;

    std::vector<EarlierFile> earlier_;
    std::vector<FileReport> files_;
    std::mutex answerMutex_;
    std::condition_variable answered_;
    std::optional<GuardAnswer> answer_;
};

} // namespace dresk
