/*
 * Carries one send from the form to a background job and back to the form. send() copies the
 * controls into a request, lets decide() accept or refuse it, and hands a plan to a SendJob, whose
 * signals drive the rest: progress, the question about earlier sends and, at the end,
 * applyOutcome(). job_ is the state they share: it is non-null from the press until the outcome is
 * taken over, so the slots that can run late test it first. The question and the progress dialog
 * are opened without a nested event loop, and progressDue_ makes the progress wait until the
 * question is gone.
 */
#include "ui/main/SendController.h"

#include "base/Paths.h"
#include "describe/DescriptionText.h"
#include "send/SendReport.h"
#include "ui/browser/FileList.h"
#include "ui/common/Messages.h"
#include "ui/common/PathBytes.h"
#include "ui/common/SettingsStore.h"
#include "ui/echoes/EchoSelector.h"
#include "ui/main/DescriptionLookup.h"
#include "ui/main/StatusNotes.h"
#include "ui/send/SendJob.h"
#include "ui/send/SendTexts.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <cstring>

namespace dresk {

SendController::SendController(Form form, SettingsStore& settings, CodePages pages,
                               StatusNotes& notes, DescriptionLookup& lookup, QObject* parent)
    : QObject(parent), form_(form), settings_(settings), pages_(std::move(pages)), notes_(notes),
      lookup_(lookup) {}

// The job is a child of this object and QObject's destructor would delete it next, so it is
// stopped and waited for here first.
SendController::~SendController() {
    if (job_ != nullptr) {
        job_->stopNow();
        job_->waitForFinished();
    }
}

void SendController::setStopGracePeriods(SendControl::Duration beforeTerm,
                                         SendControl::Duration beforeKill) {
    // Both periods are copied into the plan by send(), so a change made during a send counts from
    // the next one.
    graceBeforeTerm_ = beforeTerm;
    graceBeforeKill_ = beforeKill;
}

void SendController::send() {
    // A second press during a send is ignored; otherwise job_ would be overwritten and the first
    // job lost from view.
    if (job_ != nullptr)
        return;
    const Profile& profile = settings_.profile();
    FileList& files = *form_.files;
    SendRequest request;
    request.processorPath = profile.settings().processorPath;
    request.currentFile = files.currentFilePath();
    request.selectedCount = files.selectedCount();
    // Every row is copied with its selection mark, so the request keeps the list as it stood at
    // the press. applyOutcome() needs that state again after the send.
    for (int row = 0; row < files.count(); ++row)
        request.entries.push_back({files.entry(row), files.isSelected(row)});
    request.listDirectory = files.directory();
    request.echoIndex = form_.echoes->selectedIndex();
    request.deleteAfterSend = form_.deleteAfterSend->isChecked();
    request.keepEchoSettings = form_.keepEchoSettings->isChecked();

    // The three refusals return before job_ is set or sendingChanged is emitted, so the form stays
    // as it was and can be sent again.
    const SendDecision decision = decide(request);
    switch (decision) {
    case SendDecision::NotConfigured:
        showMessage(form_.window, tr("Вы должны сначала сконфигурировать утилиту! Укажите пути!"));
        return;
    case SendDecision::NoEcho:
        showMessage(form_.window, tr("Укажите файлэху, в которую посылается файл!"));
        return;
    case SendDecision::NoFile:
        showMessage(form_.window, tr("Укажите файл, который посылается!"));
        return;
    case SendDecision::SingleFile:
    case SendDecision::MultiFile:
        break;
    }

    // The profile's defaults for this directory come first; the assignments below then overwrite
    // the fields that the form and the current settings decide.
    SendPlan plan = profile.sendDefaults(files.directory());
    plan.files = sendTargets(request, decision);
    plan.echo = form_.echoes->selectedName();
    plan.typedDescription = form_.description->text().toStdString();
    plan.deleteAfterSend = request.deleteAfterSend;
    plan.ownDescriptions = form_.ownDescriptions->isChecked();
    plan.descriptionLength =
        settings_.current().descriptionLength.value_or(kDefaultDescriptionLength);
    // The switch as it is now: the journal window may have turned it on again.
    plan.guard = settings_.current().askBeforeSendingAgain;
    plan.graceBeforeTerm = graceBeforeTerm_;
    plan.graceBeforeKill = graceBeforeKill_;

    // The local request is moved from only now, after the plan has taken its targets and the
    // delete switch from it. From here on request_ is the one to read.
    request_ = std::move(request);
    echo_ = form_.echoes->text(request_.echoIndex);
    lookup_.cancel();
    job_ = new SendJob(std::move(plan), this);
    // The signals are connected before start(), so none can be missed. applyOutcome is connected
    // to finished first, which the question box relies on.
    connect(job_, &SendJob::startingFile, this, &SendController::showStarting);
    connect(job_, &SendJob::earlierSendsFound, this, &SendController::askAboutEarlierSends);
    connect(job_, &SendJob::finished, this, &SendController::applyOutcome);
    // The dialog does not exist yet; these fields hold what showProgress() will build it from. A
    // maximum of 0 makes Qt show a busy bar until the first file sets a real count.
    progressLabel_ = tr("Проверяются файлы…");
    progressDue_ = false;
    progressValue_ = 0;
    progressMaximum_ = 0;
    emit sendingChanged(true);
    // The timer is not cancelled when the send ends: if job_ is null again by then, showProgress()
    // does nothing, so a short send shows no dialog.
    QTimer::singleShot(progressDelay_, this, &SendController::showProgress);
    job_->start();
}

void SendController::stopNow() {
    if (job_ == nullptr)
        return;
    // Set before the job is told to stop, so that applyOutcome() finds it and ends without a
    // message.
    quitting_ = true;
    job_->stopNow();
}

void SendController::cancel() {
    if (job_ == nullptr)
        return;
    // This only asks: job_ stays set and the window stays in its sending state until the job
    // reports finished.
    job_->cancel();
    if (progress_) {
        progress_->setLabelText(tr("Отправка прерывается. Ждём, пока kelto "
                                   "закончит работу с текущим файлом…"));
        // A null button removes the button from the dialog, so it can't be pressed a second time.
        progress_->setCancelButton(nullptr);
    }
}

void SendController::askAboutEarlierSends() {
    if (job_ == nullptr)
        return;
    const std::vector<EarlierFile>& earlier = job_->earlier();
    QStringList lines;
    for (const EarlierFile& file : earlier) {
        const QString name = pathText(std::string(fileNameOf(job_->files()[file.index].path)));
        const QString when = QString::fromStdString(file.when);
        // A run whose outcome the journal never got (dresk killed, the power lost): the file
        // may have gone, and the sysop has to know it is not a plain earlier send.
        lines << (file.unknown ? tr("%1 — отправка в эту файлэху начата %2, итог неизвестен "
                                    "(файл мог быть отправлен)")
                                     .arg(name, when)
                               : tr("%1 — отправлен %2").arg(name, when));
    }
    auto* box = new QMessageBox(
        QMessageBox::Question, applicationTitle(),
        tr("Эти файлы уже отправлялись в файлэху %1:\n\n%2\n\nОтправить их ещё раз?")
            .arg(echo_, lines.join(QStringLiteral("\n"))),
        QMessageBox::NoButton, form_.window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("earliersends"));
    QPushButton* again = box->addButton(tr("Отправить ещё раз"), QMessageBox::AcceptRole);
    // When every file of the job was sent before, there are no others to send, so the label
    // changes: 3 earlier out of 3 reads as not sending them, 1 out of 3 as sending only the rest.
    // The answer given to the job is the same.
    QPushButton* others =
        box->addButton(earlier.size() == job_->files().size() ? tr("Не отправлять их")
                                                              : tr("Отправить только остальные"),
                       QMessageBox::ActionRole);
    QPushButton* cancel = box->addButton(tr("Отменить отправку"), QMessageBox::RejectRole);
    auto* dontAsk = new QCheckBox(tr("Не спрашивать больше"), box);
    box->setCheckBox(dontAsk);
    box->setDefaultButton(others);
    box->setEscapeButton(cancel);
    // Runs however the box is closed. question_ is cleared first because showProgress() would
    // otherwise put the progress off again.
    connect(box, &QMessageBox::finished, this, [this, box, again, others, dontAsk] {
        question_ = nullptr;
        if (progressDue_)
            showProgress();
        // The tick is honoured whichever button was pressed, even cancelling, and the write
        // reports its failure later through the callback.
        if (dontAsk->isChecked())
            settings_.write(keys::dupguard, std::string(kOff), [this](bool written) {
                if (!written)
                    showStandardError(form_.window, settings_.writeErrorText());
            });
        // When the job's end closed the box, applyOutcome() has already run and cleared job_, so
        // there is nobody left to answer.
        if (job_ == nullptr)
            return;
        if (box->clickedButton() == again)
            job_->answer(GuardAnswer::SendAgain);
        else if (box->clickedButton() == others)
            job_->answer(GuardAnswer::SendOthers);
        else
            job_->answer(GuardAnswer::Cancel);
    });
    // A send stopped meanwhile (the program ends) needs no answer any more.
    connect(job_, &SendJob::finished, box, &QMessageBox::close);
    question_ = box;
    box->open();
}

void SendController::setProgress(const QString& label, int value, int maximum) {
    progressLabel_ = label;
    progressValue_ = value;
    progressMaximum_ = maximum;
    // The fields above are kept even with no dialog up. After a cancel the dialog is left alone,
    // so that the text about waiting is not replaced by the next file's name.
    if (progress_ && job_ != nullptr && !job_->cancelled()) {
        progress_->setMaximum(maximum);
        progress_->setLabelText(label);
        // Last on purpose: setValue() on a modal QProgressDialog may process events, so a cancel
        // can run inside it. The maximum is set earlier so that the value fits the new range.
        progress_->setValue(value);
    }
}

void SendController::showStarting(int index, int count, const QString& fileName) {
    // index counts from 0: for index 0 of 3 the label says 1 of 3 while the bar stands at 0, the
    // number of files already passed. The file name is filled in last, so a percent sign in it is
    // not taken for a placeholder.
    setProgress(tr("Отправляется файл %1 из %2:\n%3").arg(index + 1).arg(count).arg(fileName),
                index, count);
}

void SendController::showProgress() {
    if (job_ == nullptr || progress_)
        return;
    // Never over the question: it comes once the question is answered.
    progressDue_ = question_ != nullptr;
    // If the timer fires while the question is up, the flag stays set and the question's handler
    // calls again; by then question_ is null and the dialog is made.
    if (progressDue_)
        return;
    auto* dialog =
        new QProgressDialog(progressLabel_, tr("Прервать"), 0, progressMaximum_, form_.window);
    dialog->setObjectName(QStringLiteral("sendprogress"));
    dialog->setWindowTitle(applicationTitle());
    dialog->setWindowModality(Qt::ApplicationModal);
    // Without these two, reaching the maximum would reset and hide the dialog while the job is
    // still running.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // The delay has already been served by the timer in send().
    dialog->setMinimumDuration(0);
    dialog->setValue(progressValue_);
    // Cancel asks the send to stop; the dialog stays until the worker has really ended.
    disconnect(dialog, &QProgressDialog::canceled, dialog, nullptr);
    connect(dialog, &QProgressDialog::canceled, this, &SendController::cancel);
    progress_ = dialog;
    dialog->show();
}

QString SendController::failureReport(const SendReport& report) const {
    QStringList lines;
    for (const FileReport& file : report.files) {
        if (file.outcome == FileOutcome::Sent || file.outcome == FileOutcome::Skipped)
            continue;
        QString line =
            QStringLiteral("%1 — %2").arg(pathText(file.path), SendTexts::fileReason(file));
        QString output = QString::fromLocal8Bit(file.run.outputTail).trimmed();
        // Only the end of the output is kept: of 1000 characters the first 600 go and an ellipsis
        // takes their place.
        if (output.size() > 400)
            output = QStringLiteral("…") + output.right(400);
        if (!output.isEmpty())
            line += QStringLiteral("\n") + output;
        lines << line;
    }
    // Both texts go in with one arg() call, so percent signs in the processor's output are not
    // read as placeholders.
    return tr("Не все файлы отправлены в файлэху %1. Неотправленные файлы не удалены:\n\n%2")
        .arg(echo_, lines.join(QStringLiteral("\n\n")));
}

void SendController::applyOutcome() {
    const SendReport report = job_->report();
    const QString error = job_->error();
    // Report and error are copied out first. The job is still emitting finished, so it is deleted
    // later, not here; job_ is cleared before any signal, so listeners already see isSending() as
    // false.
    job_->deleteLater();
    job_ = nullptr;
    if (progress_)
        progress_->deleteLater();
    emit sendingChanged(false);
    if (quitting_) { // the window is closing: nothing more to tell
        emit finished();
        return;
    }
    if (!error.isEmpty()) {
        // The send itself failed before it could tell of any file: the form stays as it was,
        // for another try.
        emit finished();
        showStandardError(form_.window, tr("Отправка не удалась: %1").arg(error));
        return;
    }

    if (report.ending != SendEnding::Ran && report.ending != SendEnding::Refused) {
        notes_.show(SendTexts::nothingRan(report.ending));
        emit finished();
        return;
    }
    // Empty when the journal was written. Otherwise it starts with a space, to be appended to the
    // status line; the refusal branch trims it because there it stands alone.
    const QString journalNote =
        report.journalError == 0
            ? QString()
            : tr(" Журнал %1 не записан: %2.")
                  .arg(pathText(settings_.profile().journalPath()),
                       QString::fromLocal8Bit(std::strerror(report.journalError)));

    if (report.ending == SendEnding::Refused) {
        const SendRefusal& refusal = *report.refusal;
        if (!journalNote.isEmpty())
            notes_.show(journalNote.trimmed());
        emit finished();
        showMessage(form_.window, SendTexts::refusal(refusal));
        return;
    }

    // Decided from the request as it was at the press together with the report, not from what the
    // controls show now.
    const FormAfterSend after = formAfterSend(request_, report);
    if (after.resetEchoAndDescription) {
        form_.echoes->selectPreferred(settings_.profile().settings().preferredEcho);
        form_.description->clear();
        lookup_.forget();
    }
    if (after.uncheckDelete)
        form_.deleteAfterSend->setChecked(false);
    if (after.rereadList)
        form_.files->reread();

    QString status = tr("Отправлено файлов в файлэху %1: %2 из %3.")
                         .arg(echo_)
                         .arg(report.sentCount())
                         .arg(report.attemptedCount());
    // The counts below are added only when they are above zero, so a plain send gives one short
    // sentence.
    if (report.deletedCount() > 0)
        status += tr(" Удалено: %1.").arg(report.deletedCount());
    if (report.deleteFailures() > 0)
        status += tr(" Не удалось удалить: %1.").arg(report.deleteFailures());
    if (report.adaptedDescriptions() > 0)
        status += tr(" Описания из файлов приведены к кодовой странице %1: %2.")
                      .arg(QString::fromStdString(pages_.ansiName()))
                      .arg(report.adaptedDescriptions());
    notes_.show(status + journalNote);
    emit journalWritten();
    emit finished();
    // The status note gives the counts for any send that ran; the message with reasons follows
    // only when some file did not go.
    if (!report.allSent())
        showMessage(form_.window, failureReport(report));
}

} // namespace dresk
