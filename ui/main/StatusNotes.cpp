/*
 * Puts notes on the status bar, whose current message itself decides whether a reading note may
 * appear or be taken away.
 */
#include "ui/main/StatusNotes.h"

#include <QStatusBar>

namespace dresk {

void StatusNotes::show(const QString& note) {
    bar_->showMessage(note);
}

void StatusNotes::startupNote(const QString& note) {
    startupNotes_ << note;
    bar_->showMessage(startupNotes_.join(QStringLiteral(" ")));
}

void StatusNotes::readingNote(const QString& note) {
    readingNote_ = note;
    if (bar_->currentMessage().isEmpty())
        bar_->showMessage(note);
}

void StatusNotes::readingOver() {
    // A note that has since replaced the reading note stays on the bar.
    if (!readingNote_.isEmpty() && bar_->currentMessage() == readingNote_)
        bar_->clearMessage();
    readingNote_.clear();
}

QString StatusNotes::shown() const {
    return bar_->currentMessage();
}

} // namespace dresk
