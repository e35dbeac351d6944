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
    if (const auto* shown = dynamic_cast<const UserError*>(&error))
        showStandardError(parent, shown->text());
    else // the core's own texts, such as "Unable to write to <path>", hold the path's bytes
        showStandardError(parent, QString::fromLocal8Bit(error.what()));
}

} // namespace dresk
