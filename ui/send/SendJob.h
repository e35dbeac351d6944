#pragma once

#include "hatch/CodePages.h"
#include "hatch/SendControl.h"
#include "hatch/SendWorkflow.h"
#include "journal/DuplicateGuard.h"
#include "journal/FileCrc.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace dresk {

// What a send is to do, as the window decided it before the worker starts.
struct SendSetup {
    SendRequest request;
    SendDecision decision = SendDecision::SingleFile;
    std::string processorPath;
    std::string configPath;
    CodePages pages = CodePages::create({}, {});
    std::string journalPath;
    bool guardAgainstDuplicates = true;
    // Each file gets its own description (FILE_ID.DIZ and the like), read in this code
    // page; the request's description only goes to files that have none.
    bool ownDescriptions = false;
    std::string descriptionCodePage;
    SendControl::Duration graceBeforeTerm = SendControl::kGraceBeforeTerm;
    SendControl::Duration graceBeforeKill = SendControl::kGraceBeforeKill;
};

// What the worker learned before the first run: the files, their checksums, and which of
// them went into the same echo before.
struct SendCheck {
    std::vector<SendTarget> targets;
    std::vector<FileCrc> sums;
    std::vector<EarlierSend> earlier;
};

// How a send ended.
struct SendOutcome {
    SendResult result;
    // Set when a target's path cannot be given to the processor: nothing was run then.
    std::optional<std::string> unrepresentablePath;
    bool abandoned = false; // the user chose not to send after the check
    int journalError = 0;   // errno of a journal line or sync that failed
};

// Runs one send on worker threads, in two steps: check (checksums, the journal's earlier
// sends, the files' own descriptions), then, once the window has decided what to send, the
// runs, the deletions and the journal lines. What the worker learns reaches the window's
// thread as queued signals; the window applies each result once, in a slot. cancel() and
// stopNow() may be called at any time from the window's thread.
class SendJob : public QObject {
    Q_OBJECT
public:
    explicit SendJob(SendSetup setup, QObject* parent = nullptr);
    ~SendJob() override;

    // Starts the check; checked() follows.
    void start();
    const SendCheck& check() const { return check_; }
    // After checked(): runs the targets not in skip (indices into check().targets), or
    // ends the send without running anything; finished() follows.
    void proceed(const std::vector<std::size_t>& skip);
    void abandon();

    void cancel();
    void stopNow();
    bool cancelled() const { return control_.cancelled(); }

    // Only once finished has been emitted.
    const SendOutcome& outcome() const { return outcome_; }

    // For the end of the program only: blocks until the worker is done.
    void waitForFinished();

signals:
    void checked();
    // Emitted on the worker, delivered queued: file index (from 0) of count is starting.
    void starting(int index, int count, const QString& fileName);
    void finished();

private:
    SendCheck runCheck();
    SendOutcome runSend(std::vector<SendTarget> targets, std::vector<FileCrc> sums);

    SendSetup setup_;
    SendControl control_;
    // A send holds its thread as long as the processor runs: it must not take one of the
    // toolkit's shared pool, which also serves the painting of the window.
    QThreadPool pool_;
    std::atomic<bool> stop_{false}; // for the checksums and the descriptions
    QFutureWatcher<SendCheck> checkWatcher_;
    QFutureWatcher<SendOutcome> sendWatcher_;
    SendCheck check_;
    SendOutcome outcome_;
};

} // namespace dresk
