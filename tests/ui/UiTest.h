#pragma once

#include "app/DreskApplication.h"
#include "support/TempDir.h"
#include "ui/About.h"
#include "ui/Main_unit.h"
#include "ui/Options.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class QDialog;

namespace dresk::test {

// A caption as the user reads it: without the "&" that marks its mnemonic letter ("&&" is a
// shown "&").
QString withoutMnemonic(const QString& caption);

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

    // Runs action, which is expected to open a modal message box; presses its OK button
    // and returns its text (empty when no box came up).
    static QString answerMessageBox(const std::function<void()>& action);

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
