#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <utility>

class QWidget;

namespace dresk {

// An error meant for the user, in the words shown to them; the standard error display shows
// its text. Errors of the core carry their own types and become one of these, or a message,
// at the window's edge.
class UserError : public std::exception {
public:
    explicit UserError(QString text) : text_(std::move(text)), utf8_(text_.toUtf8()) {}
    const QString& text() const { return text_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString text_;
    QByteArray utf8_;
};

// The title of the task-bar button and the caption of every message box.
QString applicationTitle();

// A modal box with one sentence and an OK button, captioned with the application title.
void showMessage(QWidget* parent, const QString& text);

// The one place where errors of the toolkit, the platform or a settings write are shown;
// the program goes on afterwards.
void showStandardError(QWidget* parent, const QString& text);
void showStandardError(QWidget* parent, const std::exception& error);

// Runs an event handler and shows what it throws instead of letting it escape into the
// toolkit, whose frames are not meant to be unwound.
template <typename Handler> void guarded(QWidget* parent, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        showStandardError(parent, error);
    }
}

} // namespace dresk
