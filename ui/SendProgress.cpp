#include "ui/SendProgress.h"

#include "ui/Messages.h"
#include "ui/PathBytes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>

namespace dresk {

SendProgress::SendProgress(QWidget* parent) : parent_(parent) {
    clock_.start();
}

SendProgress::~SendProgress() = default;

void SendProgress::starting(std::size_t index, std::size_t count, const std::string& path) {
    value_ = static_cast<int>(index);
    maximum_ = static_cast<int>(count);
    const QString name = QFileInfo(pathText(path)).fileName();
    label_ = QStringLiteral("Отправляется файл %1 из %2:\n%3").arg(index + 1).arg(count).arg(name);
    if (dialog_) {
        dialog_->setLabelText(label_);
        dialog_->setValue(value_);
    }
    idle();
}

bool SendProgress::cancelRequested() {
    idle();
    return cancelled_ || (dialog_ && dialog_->wasCanceled());
}

void SendProgress::idle() {
    if (!dialog_ && clock_.elapsed() >= kShowAfterMs)
        showDialog();
    // Until the modal dialog is up, nothing the user does may reach the window: a second
    // press of the send button must not start a second send inside this one.
    QCoreApplication::processEvents(dialog_ ? QEventLoop::AllEvents
                                            : QEventLoop::ExcludeUserInputEvents);
    if (dialog_ && dialog_->wasCanceled())
        cancelled_ = true;
}

void SendProgress::showDialog() {
    dialog_ =
        std::make_unique<QProgressDialog>(label_, QStringLiteral("Прервать"), 0, maximum_, parent_);
    dialog_->setObjectName(QStringLiteral("sendprogress"));
    dialog_->setWindowTitle(applicationTitle());
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(0);
    dialog_->setValue(value_);
    dialog_->show();
}

} // namespace dresk
