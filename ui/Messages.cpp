#include "ui/Messages.h"

#include <QMessageBox>

namespace dresk {

QString applicationTitle() {
    return QStringLiteral("Olvane fileecho dresk");
}

void showMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

void showStandardError(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

void showStandardError(QWidget* parent, const std::exception& error) {
    showStandardError(parent, QString::fromUtf8(error.what()));
}

} // namespace dresk
