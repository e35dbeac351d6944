#include "ui/common/Messages.h"

#include <QMessageBox>

namespace dresk {

namespace {

QMessageBox* show(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    auto* box = new QMessageBox(icon, applicationTitle(), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Without a window to belong to, the box holds up the whole program, as before it was up.
    if (parent == nullptr)
        box->setWindowModality(Qt::ApplicationModal);
    box->open();
    return box;
}

} // namespace

QString applicationTitle() {
    return QStringLiteral("Olvane fileecho dresk");
}

void showMessage(QWidget* parent, const QString& text) {
    show(parent, QMessageBox::NoIcon, text);
}

QMessageBox* showStandardError(QWidget* parent, const QString& text) {
    return show(parent, QMessageBox::Critical, text);
}

void showStandardError(QWidget* parent, const std::exception& error) {
    // The core's own texts hold paths' bytes.
    showStandardError(parent, QString::fromLocal8Bit(error.what()));
}

void showFatalError(const std::exception& error) {
    QMessageBox box(QMessageBox::Critical, applicationTitle(), QString::fromLocal8Bit(error.what()),
                    QMessageBox::Ok);
    box.exec();
}

} // namespace dresk
