#pragma once

#include "app/DreskApplication.h"
#include "support/TempDir.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/main/MainWindow.h"
#include "ui/dialogs/SettingsDialog.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class QAbstractButton;
class QDialog;
class QMessageBox;

namespace dresk::test {

// Answers every modal message box that comes up while it lives and keeps their texts, so
// that a second box (or one nobody expected) can never hold a test up. choose picks the
// button to press; by default the OK or the default button.
class MessageBoxAnswerer {
public:
    using Chooser = std::function<QAbstractButton*(QMessageBox&)>;
    explicit MessageBoxAnswerer(Chooser choose = {});
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    const QStringList& texts() const { return texts_; }

private:
    void answer();
    Chooser choose_;
    QStringList texts_;
    std::unique_ptr<QObject> timer_;
};

// A caption as the user reads it: without the "&" that marks its mnemonic letter ("&&" is a
// shown "&").
QString withoutMnemonic(const QString& caption);

// The application object of the tests, which main() makes.
DreskApplication& application();

// The windows speak language while it lives (the language spoken before when none is given,
// for a test that chooses it otherwise), and the language spoken before comes back afterwards,
// so that no translation reaches another test. Windows made meanwhile should go first.
class LanguageScope {
public:
    LanguageScope() : previous_(application().language()) {}
    explicit LanguageScope(Language language) : LanguageScope() {
        application().setLanguage(language);
    }
    ~LanguageScope() { application().setLanguage(previous_); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    Language previous_;
};

// A test of the windows, driven for real on the offscreen platform, in a fresh start
// directory that is the current directory while the windows are created.
class UiTest : public ::testing::Test {
protected:
    UiTest();
    ~UiTest() override;

    // Writes dresk.ini into the start directory.
    void writeSettings(const std::string& text) const { writeFile(start.file("dresk.ini"), text); }
    std::string settingsText() const { return readFile(start.file("dresk.ini")); }

    // Creates the three windows as the program does; the main window is shown.
    Windows& startProgram();

    // Runs action and answers every message box that comes up meanwhile, pressing its OK
    // (or default) button; returns their texts joined by blank lines, empty when none came.
    static QString answerMessageBox(const std::function<void()>& action);

    // Runs action and waits until a message box came up (some come once the work action
    // started is over) and was answered as above; returns the texts, empty when none came
    // within timeoutMs.
    static QString waitForMessageBox(const std::function<void()>& action, int timeoutMs = 10000);

    // Waits, answering message boxes as above, until done() holds; false after timeoutMs.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000);

    // Waits until the main window has read what it was reading (a directory, the echoes).
    void settle() const;

    // Closes the modal dialog that comes up during action with the given result and
    // returns its window title (empty when none came up).
    static QString closeModal(const std::function<void()>& action, bool accept = true);

    // Runs action, which is expected to open a modal dialog, and calls handle with it while
    // its loop runs. A dialog that handle leaves open is rejected afterwards, so that a
    // failing test ends instead of waiting for a user. Returns whether a dialog came up.
    static bool whileModalDialog(const std::function<void()>& action,
                                 const std::function<void(QDialog&)>& handle);

    TempDir start;
    std::unique_ptr<Windows> windows;

private:
    std::string previousDirectory_;
};

} // namespace dresk::test
