#pragma once

#include <QString>
#include <QStringList>

class QStatusBar;

namespace dresk {

// The status bar's notes and which of them wins. A note replaces the one shown, except that
// the notes of the start-up (a directory no longer there, a configuration that cannot be
// read) are all kept side by side, however late they come; and a note that a directory is
// still being read only fills an empty bar, and goes once the reading is over.
class StatusNotes {
public:
    explicit StatusNotes(QStatusBar* bar) : bar_(bar) {}

    void show(const QString& note);
    void startupNote(const QString& note);

    void readingNote(const QString& note);
    void readingOver();

    QString shown() const;

private:
    QStatusBar* bar_;
    QStringList startupNotes_;
    QString readingNote_;
};

} // namespace dresk
