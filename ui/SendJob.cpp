#include "ui/SendJob.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace dresk {

namespace {

// Hands each start of a run over to the window's thread; touches no widget.
class Relay : public SendObserver {
public:
    explicit Relay(SendJob& job) : job_(job) {}
    void starting(std::size_t index, std::size_t count, const std::string& path) override {
        const std::size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        emit job_.starting(static_cast<int>(index), static_cast<int>(count),
                           QFile::decodeName(QByteArray::fromStdString(name)));
    }

private:
    SendJob& job_;
};

} // namespace

SendJob::SendJob(SendRequest request, SendDecision decision, HatchComposer composer,
                 SendControl::Duration graceBeforeTerm, SendControl::Duration graceBeforeKill,
                 QObject* parent)
    : QObject(parent), request_(std::move(request)), decision_(decision),
      composer_(std::move(composer)), control_(graceBeforeTerm, graceBeforeKill) {
    connect(&watcher_, &QFutureWatcher<SendOutcome>::finished, this, [this] {
        outcome_ = watcher_.result();
        emit finished();
    });
}

SendJob::~SendJob() {
    // A job is only dropped once finished; should the program end first, the processor is
    // stopped rather than left running behind it.
    if (watcher_.isRunning()) {
        control_.stopNow();
        watcher_.waitForFinished();
    }
}

void SendJob::start() {
    watcher_.setFuture(QtConcurrent::run([this]() -> SendOutcome {
        SendOutcome outcome;
        Relay relay(*this);
        try {
            outcome.result = performSend(request_, decision_, composer_, relay, control_);
        } catch (const UnrepresentablePath& refused) {
            outcome.unrepresentablePath = refused.filePath();
        }
        return outcome;
    }));
}

} // namespace dresk
