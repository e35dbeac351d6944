#pragma once

#include "hatch/SendControl.h"
#include "hatch/SendWorkflow.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <optional>
#include <string>

namespace dresk {

// How a send ended, as the window's thread learns it.
struct SendOutcome {
    SendResult result;
    // Set when a target's path cannot be given to the processor: nothing was run then.
    std::optional<std::string> unrepresentablePath;
};

// Runs one send on a worker thread. What the worker learns reaches the window's thread as
// queued signals; the window applies the outcome once, in the slot it connects to finished.
// cancel() and stopNow() may be called at any time from the window's thread.
class SendJob : public QObject {
    Q_OBJECT
public:
    SendJob(SendRequest request, SendDecision decision, HatchComposer composer,
            SendControl::Duration graceBeforeTerm, SendControl::Duration graceBeforeKill,
            QObject* parent = nullptr);
    ~SendJob() override;

    void start();
    bool isRunning() const { return watcher_.isRunning(); }
    void cancel() { control_.cancel(); }
    void stopNow() { control_.stopNow(); }
    bool cancelled() const { return control_.cancelled(); }

    // Only once finished has been emitted.
    const SendOutcome& outcome() const { return outcome_; }

    // For the end of the program only: blocks until the worker is done.
    void waitForFinished() { watcher_.waitForFinished(); }

signals:
    // Emitted on the worker, delivered queued: file index (from 0) of count is starting.
    void starting(int index, int count, const QString& fileName);
    void finished();

private:
    SendRequest request_;
    SendDecision decision_;
    HatchComposer composer_;
    SendControl control_;
    QFutureWatcher<SendOutcome> watcher_;
    SendOutcome outcome_;
};

} // namespace dresk
