#pragma once

#include "hatch/SendControl.h"
#include "send/SendRequest.h"
#include "text/CodePages.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>

class QCheckBox;
class QLineEdit;
class QProgressDialog;
class QWidget;

namespace dresk {

class DescriptionLookup;
class EchoSelector;
class FileList;
class SendJob;
class SettingsStore;
class StatusNotes;
struct SendRefusal;
struct SendReport;

// A press of the send button, from the form to the form: builds the send's plan from what
// the window shows, runs it beside the window, asks about files sent before, shows the
// progress, and applies the outcome (the reset of the form, the status note, the report of
// files not sent). The rules of the send itself are the core's.
class SendController : public QObject {
    Q_OBJECT
public:
    struct Form {
        QWidget* window;
        FileList* files;
        EchoSelector* echoes;
        QLineEdit* description;
        QCheckBox* deleteAfterSend;
        QCheckBox* keepEchoSettings;
        QCheckBox* ownDescriptions;
    };
    SendController(Form form, SettingsStore& settings, CodePages pages, StatusNotes& notes,
                   DescriptionLookup& lookup, QObject* parent = nullptr);
    // A send still under way when the window goes is stopped: nothing unsent is deleted.
    ~SendController() override;

    // How long a cancelled processor may go on before it is asked to end, and how long it
    // then has before it is killed.
    void setStopGracePeriods(SendControl::Duration beforeTerm, SendControl::Duration beforeKill);
    // How long a send runs before its progress is shown.
    void setProgressDelay(std::chrono::milliseconds delay) { progressDelay_ = delay; }

    // True from a press of the send button until its outcome has been applied.
    bool isSending() const { return job_ != nullptr; }

public slots:
    // The send button.
    void send();
    // The program is to end: a send under way is stopped at once, nothing unsent is deleted,
    // and finished() follows without a word to the user.
    void stopNow();
    void cancel();

signals:
    void sendingChanged(bool sending);
    // The journal has new lines.
    void journalWritten();
    // The outcome has been applied to the form.
    void finished();

private slots:
    void askAboutEarlierSends();
    void showStarting(int index, int count, const QString& fileName);
    void showProgress();
    void applyOutcome();

private:
    void setProgress(const QString& label, int value, int maximum);
    QString failureReport(const SendReport& report) const;

    Form form_;
    SettingsStore& settings_;
    CodePages pages_;
    StatusNotes& notes_;
    DescriptionLookup& lookup_;
    SendControl::Duration graceBeforeTerm_ = SendControl::kGraceBeforeTerm;
    SendControl::Duration graceBeforeKill_ = SendControl::kGraceBeforeKill;
    std::chrono::milliseconds progressDelay_{500};

    SendJob* job_ = nullptr;
    bool quitting_ = false;
    SendRequest request_;
    QString echo_;
    QPointer<QProgressDialog> progress_;
    // The question about earlier sends, while it is up: the progress waits behind it.
    QPointer<QWidget> question_;
    bool progressDue_ = false;
    QString progressLabel_;
    int progressValue_ = 0;
    int progressMaximum_ = 0;
};

} // namespace dresk
