#pragma once

#include <QString>
#include <exception>

class QMessageBox;
class QWidget;

namespace dresk {

// The title of the task-bar button and the caption of every message box.
QString applicationTitle();

// A box with one sentence and an OK button, captioned with the application title, modal to
// its window. Shown without waiting for it: the caller goes on, and the box goes when it is
// closed.
void showMessage(QWidget* parent, const QString& text);

// The same for an error: what the platform or a settings write refused, a directory that
// cannot be read. The program goes on afterwards.
// Returns the box, for a caller that goes on only once it has been answered.
QMessageBox* showStandardError(QWidget* parent, const QString& text);

// The last resort for an error nobody expected (see DreskApplication::notify).
void showStandardError(QWidget* parent, const std::exception& error);

// For an error that ends the program, where no event loop runs: waits until it is closed.
void showFatalError(const std::exception& error);

} // namespace dresk
