/*
 * Drives the settings dialog, the about box and the help command with simulated clicks and keys,
 * and checks both what the windows show and what ends up in dresk.ini. A test first writes the
 * files that start-up has to see, then calls startProgram, and only then reaches the windows
 * through the shared fixture. Opening a dialog from its menu keeps control until the dialog
 * closes, so the steps inside a dialog run as callbacks of whileModalDialog, while its result and
 * the settings file are checked after it returns. The value-parameterized suites take their cases
 * from tables of structs that hold the object names to act on and the expected outcome.
 */
#include "ui/UiTest.h"

#include "base/Platform.h"
#include "settings/SettingsFile.h"
#include "support/CaseName.h"
#include "support/ReadOnly.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

namespace dresk::test {
namespace {

// One text for a missing config path, a missing kelto path or both; the tests below compare the
// whole message with it.
const QString kBothPathsNeeded =
    QStringLiteral("Вы должны указать пути к конфигурационному файлу olvane и файлу kelto.exe!");

// The main window with its dialogs, reached the way a user reaches them.
class DialogsFixture : public UiTest {
protected:
    // Looks the action up by object name, not by caption, so mnemonics and the language of the
    // window do not matter here.
    QAction* action(const char* name) const {
        return windows->mainform->findChild<QAction*>(QString::fromLatin1(name));
    }

    // Opens the menu menuName of the main window's menu bar and clicks its item actionName.
    void chooseFromMenu(const char* menuName, const char* actionName) const {
        // A failed ASSERT leaves only this function. The caller then carries on, and notices
        // because no dialog came up.
        QMenuBar* bar = windows->mainform->menuBar();
        auto* menu = windows->mainform->findChild<QMenu*>(QString::fromLatin1(menuName));
        ASSERT_NE(menu, nullptr);
        // The titles of a menu bar are drawn by the bar and are not widgets of their own, so the
        // click goes to the bar, at the centre of the title's rectangle.
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        // The item is clicked at its place inside the popup, so the popup has to be on screen
        // first.
        ASSERT_TRUE(menu->isVisible()) << menuName;
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(action(actionName)).center());
    }

    // Searches below the settings dialog only. Asking for that dialog makes it when it does not
    // exist yet, so this also works before the menu was ever used.
    QLineEdit* field(const char* name) const {
        return windows->settingsDialog()->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    QPushButton* button(const char* name) const {
        return windows->settingsDialog()->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Opens the settings dialog from the menu and runs steps while it is up; whatever steps
    // leaves open is then closed without saving. Returns the dialog's result, or -1 when
    // it did not come up.
    int withSettings(const std::function<void()>& steps) {
        // Taken before the menu is used, so that the dialog that comes up can be compared with it
        // by address.
        SettingsDialog& options = *windows->settingsDialog();
        bool opened = false;
        whileModalDialog([&] { chooseFromMenu("options", "path"); },
                         [&](QDialog& dialog) {
                             // Another dialog in its place leaves opened false, and steps are not
                             // run against the wrong window.
                             opened = &dialog == &options;
                             if (opened)
                                 steps();
                         });
        EXPECT_TRUE(opened) << "the settings dialog did not come up";
        EXPECT_FALSE(options.isVisible());
        // QDialog::Rejected is 0 and Accepted is 1, so -1 cannot be mistaken for either.
        return opened ? options.result() : -1;
    }

    // keyClicks inserts at the cursor and keeps what is there, so a stored path has to be cleared
    // first: with /old/cfg in the field, typing alone would give /old/cfg/new/cfg.
    static void retype(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // Clicks Save and waits until the dialog has closed or brought up a box, which it
    // answers; returns that box's text and icon.
    struct Box {
        QString text;
        // Empty text together with NoIcon means that the dialog closed without bringing up a box;
        // the tests read an empty text as a successful save.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };
    Box clickSave() const {
        Box box;
        bool answered = false;
        // Events are delivered before mouseClick returns, so the wait below can find a box only if
        // Save shows it without holding on to control until it is answered.
        QTest::mouseClick(button("save"), Qt::LeftButton);
        // The condition also acts: the pass that sees a message box answers it and ends the wait.
        // After a refusal the settings dialog stays visible, so without the answered flag the wait
        // would run into its timeout; after a good save no box comes and the hidden dialog ends
        // it.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            if (auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // Copied before Ok is clicked, because the box need not exist any longer
                // afterwards.
                box = {message->text(), message->icon()};
                message->button(QMessageBox::Ok)->click();
                answered = true;
            }
            return answered || !windows->settingsDialog()->isVisible();
        }));
        return box;
    }
};

// --- Made when first opened ----------------------------------------------------------------

struct RarelyOpened {
    const char* name;
    // The menu and the action are object names for chooseFromMenu, not the captions on screen.
    const char* menu;
    const char* action;
    const char* objectName;
    const char* title;
};

class MadeOnFirstOpening : public DialogsFixture,
                           public ::testing::WithParamInterface<RarelyOpened> {};

// Not there once the start-up is over; the menu makes it, and opening it again shows the
// same one, with what was typed into it.
TEST_P(MadeOnFirstOpening, TheMenuMakesItOnceAndShowsTheSameOneAgain) {
    const RarelyOpened& row = GetParam();
    startProgram();
    const QString name = QString::fromLatin1(row.objectName);
    // Looked up with findChild on purpose: windows->settingsDialog() and windows->aboutDialog()
    // would make the dialog just by being asked, and the check would prove nothing.
    EXPECT_EQ(windows->mainform->findChild<QDialog*>(name), nullptr);
    std::vector<QDialog*> shown;
    // The first round has to make the dialog, the second has to find it again.
    for (int opening = 0; opening < 2; ++opening) {
        const bool cameUp =
            whileModalDialog([&] { chooseFromMenu(row.menu, row.action); },
                             [&](QDialog& dialog) {
                                 EXPECT_EQ(dialog.objectName(), name);
                                 EXPECT_EQ(dialog.windowTitle(), row.title);
                                 // As a child of the main window the dialog is deleted along with
                                 // it, and the findChild and findChildren lookups of this test can
                                 // see it.
                                 EXPECT_EQ(dialog.parent(), windows->mainform.get());
                                 // Only the address is kept. It stays usable after the dialog
                                 // closes because closing merely hides it, which the checks after
                                 // the loop rely on.
                                 shown.push_back(&dialog);
                             });
        EXPECT_TRUE(cameUp) << "opening " << opening;
    }
    // An ASSERT, since the lines below index both elements and a menu that opened nothing would
    // leave the vector too short.
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_FALSE(shown[0]->isVisible());
    // The comparison of addresses would miss a second dialog that was made but not shown; this
    // count finds it.
    EXPECT_EQ(windows->mainform->findChildren<QDialog*>(name).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, MadeOnFirstOpening,
    ::testing::Values(RarelyOpened{"settings", "options", "path", "optionsform", "Настройки"},
                      RarelyOpened{"about", "help", "about", "aboutform", "О программе"}),
    caseName<RarelyOpened>);

// --- The settings dialog -------------------------------------------------------------------

struct ShownPaths {
    // config and kelto are the texts expected in the fields, with an empty string for a key that
    // the [path] section does not have.
    const char* name;
    const char* settings; // nullptr: no settings file at all
    const char* config;
    const char* kelto;
};

class SettingsFirstOpening : public DialogsFixture,
                             public ::testing::WithParamInterface<ShownPaths> {};

TEST_P(SettingsFirstOpening, ShowsWhatTheStartDirectoryStores) {
    const ShownPaths& row = GetParam();
    // A null pointer leaves the directory without a dresk.ini, which is a different start from an
    // empty file; the check at the end of the test needs that difference.
    if (row.settings)
        writeSettings(row.settings);
    startProgram();
    EXPECT_EQ(windows->settingsDialog()->windowTitle(), "Настройки");
    // The steps only look, so the dialog is still open when they end and is closed for them. That
    // is why the result is Rejected.
    const int result = withSettings([&] {
        EXPECT_EQ(field("configpath")->text().toStdString(), row.config);
        EXPECT_EQ(field("keltopath")->text().toStdString(), row.kelto);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    // Opening and closing the dialog must not leave a settings file behind where there was none.
    if (!row.settings) {
        EXPECT_FALSE(std::filesystem::exists(start.file("dresk.ini")));
    }
}

// In BothKeys a kelto entry also stands under [options], before the right one. The field must show
// /opt/olvane/kelto from [path], which proves that the section counts and not the first matching
// key; the line ends are CRLF and kelto comes before config.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, SettingsFirstOpening,
    ::testing::Values(ShownPaths{"NoFile", nullptr, "", ""},
                      ShownPaths{"BothKeys",
                                 "[options]\r\nkelto=/wrong/section\r\n[path]\r\nlast=/srv\r\n"
                                 "kelto=/opt/olvane/kelto\r\nconfig=/etc/olvane/olvane.cfg\r\n",
                                 "/etc/olvane/olvane.cfg", "/opt/olvane/kelto"},
                      ShownPaths{"OnlyKelto", "[path]\nkelto=/usr/bin/kelto\n", "",
                                 "/usr/bin/kelto"},
                      ShownPaths{"NonAsciiAndSpaces", "[path]\nconfig=/home/сисоп/My Olvane/cfg\n",
                                 "/home/сисоп/My Olvane/cfg", ""}),
    [](const auto& test) { return std::string(test.param.name); });

class DialogsSettings : public DialogsFixture {};

// Each setting of the pages, changed as a user changes it, lands in dresk.ini as its own
// entry; every other line of the file stays as it was.
struct PageSetting {
    const char* name;
    // Changes the controls and nothing else; saving is left to the test, so that each row goes
    // through the same clickSave.
    std::function<void(QWidget& dialog)> change;
    const char* written; // the file after saving
};

class SettingsPages : public DialogsFixture, public ::testing::WithParamInterface<PageSetting> {};

TEST_P(SettingsPages, ChangeOnlyTheirOwnEntry) {
    // Both paths are stored beforehand because Save refuses an empty one. The comment line at the
    // top shows whether the rest of the file survives the rewrite.
    writeSettings("; mine\n[path]\nconfig=/etc/olvane.cfg\nkelto=/opt/kelto\n");
    startProgram();
    withSettings([&] {
        GetParam().change(*windows->settingsDialog());
        const Box box = clickSave();
        // The text of an unexpected box is printed, which tells why the save was refused.
        EXPECT_TRUE(box.text.isEmpty()) << box.text.toStdString();
    });
    EXPECT_EQ(settingsText(), GetParam().written);
}

// A free function, because the rows of the table below are built outside any fixture and have only
// the dialog to work on. It uses EXPECT and not ASSERT, since ASSERT cannot be used in a function
// that returns a value; a missing control is reported by name.
template <typename T> T* control(QWidget& dialog, const char* name) {
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void typeCodePage(QWidget& dialog, const char* box, const char* name) {
    auto* combo = control<QComboBox>(dialog, box);
    // With everything selected the first key replaces the old text, and the cursor ends up behind
    // the last character, so later single keys extend the name.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), QString::fromLatin1(name));
}

// The row "nothing" pins that saving untouched pages adds no entries for their defaults. In the
// other rows a section the file lacks is appended at its end and holds only the changed entries.
// For the language, index 2 of the selector is the choice stored as "en".
INSTANTIATE_TEST_SUITE_P(
    Dialogs, SettingsPages,
    ::testing::Values(
        PageSetting{"nothing", [](QWidget&) {},
                    "; mine\n[path]\nconfig=/etc/olvane.cfg\nkelto=/opt/kelto\n"},
        PageSetting{"ansi", [](QWidget& d) { typeCodePage(d, "ansicp", "CP1251"); },
                    "; mine\n[path]\nconfig=/etc/olvane.cfg\nkelto=/opt/kelto\n"
                    "[codepages]\nansi=CP1251\n"},
        PageSetting{"oem and diz",
                    [](QWidget& d) {
                        typeCodePage(d, "oemcp", "CP866");
                        // Set without key events, unlike the oemcp box above, so the row covers
                        // both a typed and an assigned name. The file lists oem before diz.
                        control<QComboBox>(d, "dizcp")->setCurrentText("KOI8-R");
                    },
                    "; mine\n[path]\nconfig=/etc/olvane.cfg\nkelto=/opt/kelto\n"
                    "[codepages]\noem=CP866\ndiz=KOI8-R\n"},
        PageSetting{"own descriptions",
                    [](QWidget& d) {
                        // With no entry stored the box starts unchecked, so a single click turns
                        // it on and 1 is written.
                        QTest::mouseClick(control<QCheckBox>(d, "ownbydefault"), Qt::LeftButton);
                    },
                    "; mine\n[path]\nconfig=/etc/olvane.cfg\nkelto=/opt/kelto\n"
                    "[options]\ndescfromfile=1\n"},
        PageSetting{"guard",
                    [](QWidget& d) {
                        // This box starts checked when the file has no dupguard entry, so a single
                        // click turns it off and 0 is written.
                        QTest::mouseClick(control<QCheckBox>(d, "dupguard"), Qt::LeftButton);
                    },
                    "; mine\n[path]\nconfig=/etc/olvane.cfg\nkelto=/opt/kelto\n"
                    "[options]\ndupguard=0\n"},
        PageSetting{"language",
                    [](QWidget& d) { control<QComboBox>(d, "language")->setCurrentIndex(2); },
                    "; mine\n[path]\nconfig=/etc/olvane.cfg\nkelto=/opt/kelto\n"
                    "[options]\nlanguage=en\n"}),
    [](const auto& test) {
        // GoogleTest accepts only letters, digits and underscores in the name of a case, so "oem
        // and diz" becomes "oem_and_diz".
        std::string name = test.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(DialogsSettings, AnUnknownCodePageIsNamedAsTypedAndNotSaved) {
    writeSettings("[path]\nconfig=/etc/olvane.cfg\nkelto=/opt/kelto\n");
    startProgram();
    withSettings([&] {
        QWidget& dialog = *windows->settingsDialog();
        // The status label follows the typing, with no save needed: "CP86" is unknown and must be
        // quoted in it.
        typeCodePage(dialog, "oemcp", "CP86");
        auto* status = control<QLabel>(dialog, "cpstatus");
        EXPECT_TRUE(status->text().contains("CP86")) << status->text().toStdString();
        // Appends to what is already typed, which makes CP866 and clears the complaint; the x
        // typed next turns it into the unknown CP866x.
        QTest::keyClick(control<QComboBox>(dialog, "oemcp")->lineEdit(), Qt::Key_6);
        EXPECT_TRUE(status->text().isEmpty()) << "CP866 is known";
        QTest::keyClicks(control<QComboBox>(dialog, "oemcp")->lineEdit(), "x");
        // One bad code page stops the whole save: the box quotes the name as typed, the dialog
        // stays open, and the file is compared with its old content at the end.
        const Box box = clickSave();
        EXPECT_TRUE(box.text.contains("CP866x")) << box.text.toStdString();
        EXPECT_TRUE(dialog.isVisible());
        windows->settingsDialog()->reject();
    });
    EXPECT_EQ(settingsText(), "[path]\nconfig=/etc/olvane.cfg\nkelto=/opt/kelto\n");
}

// The captions of every window's controls are checked in one table, with the names a screen
// reader reads (AccessibilityTest.cpp).
TEST_F(DialogsSettings, IsAToolWindow) {
    startProgram();
    EXPECT_EQ(windows->settingsDialog()->windowType(), Qt::Tool);
}

TEST_F(DialogsSettings, SaveWritesConfigThenKeltoAndCloses) {
    startProgram();
    const int result = withSettings([&] {
        // With no settings file the fields start empty, so typing needs no clearing first.
        QTest::keyClicks(field("configpath"), "/etc/olvane.cfg");
        QTest::keyClicks(field("keltopath"), "/opt/kelto");
        const Box box = clickSave();
        EXPECT_TRUE(box.text.isEmpty()) << box.text.toStdString();
        EXPECT_FALSE(windows->settingsDialog()->isVisible());
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // The file did not exist, so the order of its lines is the order of writing: config first,
    // then kelto.
    EXPECT_EQ(settingsText(), "[path]\nconfig=/etc/olvane.cfg\nkelto=/opt/kelto\n");
}

TEST_F(DialogsSettings, SaveReplacesStoredPathsAndKeepsTheRestOfTheFile) {
    // kelto stands before config here, with another key between them and CRLF line ends, none of
    // which a save may disturb.
    const std::string before = "; dresk\r\n[path]\r\nkelto=/old/kelto\r\nlast=/srv\r\n"
                               "config=/old/cfg\r\n[options]\r\npref_fecho=R50\r\n";
    writeSettings(before);
    startProgram();
    withSettings([&] {
        retype(field("configpath"), "/new/cfg");
        retype(field("keltopath"), "/new/kelto");
        clickSave();
    });
    // Each value is replaced on its own line. Had the entries been removed and appended, kelto
    // would no longer come before last.
    EXPECT_EQ(settingsText(), "; dresk\r\n[path]\r\nkelto=/new/kelto\r\nlast=/srv\r\n"
                              "config=/new/cfg\r\n[options]\r\npref_fecho=R50\r\n");
}

TEST_F(DialogsSettings, FieldsOfSpacesCountAsFilledAndAreStoredAsTyped) {
    startProgram();
    const int result = withSettings([&] {
        // Only a field without any characters counts as missing; blanks are neither trimmed nor
        // refused.
        QTest::keyClicks(field("configpath"), "   ");
        QTest::keyClicks(field("keltopath"), " /opt/kelto ");
        EXPECT_TRUE(clickSave().text.isEmpty());
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // Quoted, so that the blanks at the ends read back as typed.
    EXPECT_EQ(settingsText(), "[path]\nconfig=\"   \"\nkelto=\" /opt/kelto \"\n");
    // Read back through SettingsFile as well, since the quotes belong to the file format and must
    // not show up in the value.
    const SettingsFile stored = SettingsFile::inDirectory(start.str());
    EXPECT_EQ(stored.read("path", "config"), "   ");
    EXPECT_EQ(stored.read("path", "kelto"), " /opt/kelto ");
}

struct EmptyFields {
    // config and kelto are what gets typed; an empty string types nothing and leaves the field
    // empty.
    const char* name;
    const char* config;
    const char* kelto;
};

class SettingsWithAnEmptyField : public DialogsFixture,
                                 public ::testing::WithParamInterface<EmptyFields> {};

TEST_P(SettingsWithAnEmptyField, SaveAsksForBothPathsAndStaysOpen) {
    const EmptyFields& row = GetParam();
    startProgram();
    withSettings([&] {
        QTest::keyClicks(field("configpath"), row.config);
        QTest::keyClicks(field("keltopath"), row.kelto);
        const Box box = clickSave();
        // The message is the same whichever field is empty, so a single expectation serves the
        // whole table.
        EXPECT_EQ(box.text, kBothPathsNeeded);
        EXPECT_TRUE(windows->settingsDialog()->isVisible());
        // The user can go on typing and save afterwards.
        EXPECT_EQ(field("configpath")->text().toStdString(), row.config);
        EXPECT_EQ(field("keltopath")->text().toStdString(), row.kelto);
    });
    // Both fields are checked before anything is written: in the case "Kelto" a valid config path
    // was typed, and still no file may appear.
    EXPECT_FALSE(std::filesystem::exists(start.file("dresk.ini")));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SettingsWithAnEmptyField,
                         ::testing::Values(EmptyFields{"Both", "", ""},
                                           EmptyFields{"Config", "", "/opt/kelto"},
                                           EmptyFields{"Kelto", "/etc/olvane.cfg", ""}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(DialogsSettings, EmptyingAStoredFieldIsRefusedAndTheFileKept) {
    const std::string before = "[path]\nconfig=/etc/olvane.cfg\nkelto=/opt/kelto\n";
    writeSettings(before);
    startProgram();
    withSettings([&] {
        // Emptying a field does not mean deleting its entry: the save is refused and the stored
        // kelto path stays in the file.
        field("keltopath")->clear();
        EXPECT_EQ(clickSave().text, kBothPathsNeeded);
        EXPECT_TRUE(windows->settingsDialog()->isVisible());
    });
    EXPECT_EQ(settingsText(), before);
}

TEST_F(DialogsSettings, ReadOnlySettingsFileShowsTheErrorAndKeepsTheDialogOpen) {
    const std::string before = "[path]\nlast=/\n";
    writeSettings(before);
    startProgram();
    // Locked only after start-up, so that the program starts normally and only the save meets the
    // read-only file.
    ReadOnly readOnly(start.file("dresk.ini"));
    // For some users, such as root on Unix, a read-only mark does not stop writing; the test could
    // not provoke the error then.
    if (!readOnly.effective())
        GTEST_SKIP() << "cannot make the settings file read-only here";
    withSettings([&] {
        QTest::keyClicks(field("configpath"), "/etc/olvane.cfg");
        QTest::keyClicks(field("keltopath"), "/opt/kelto");
        const Box box = clickSave();
        // Names the file that could not be written. The icon is checked as well, because this is
        // an error and not a request to fill in a field.
        EXPECT_EQ(box.text.toStdString(), "Unable to write to " + start.file("dresk.ini"));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_TRUE(windows->settingsDialog()->isVisible());
    });
    EXPECT_EQ(settingsText(), before);
}

TEST_F(DialogsSettings, RefusedConfigLeavesKeltoUnwritten) {
    // A line break cannot be stored in the file; the config entry is refused, and the kelto
    // entry, written after it, must not be stored on its own.
    startProgram();
    withSettings([&] {
        // Written out as it is, this value would take up two lines, and the second, kelto=/evil,
        // would read back as an entry of its own.
        field("configpath")->setText("/etc/olvane.cfg\nkelto=/evil");
        QTest::keyClicks(field("keltopath"), "/opt/kelto");
        const Box box = clickSave();
        EXPECT_EQ(box.text.toStdString(), "Unable to write to " + start.file("dresk.ini"));
        EXPECT_TRUE(windows->settingsDialog()->isVisible());
    });
    // Looks for the bare word, so it catches both the line smuggled in with the config value and
    // the path from the second field.
    EXPECT_EQ(settingsText().find("kelto"), std::string::npos) << settingsText();
}

TEST_F(DialogsSettings, EnterInAFieldNeitherBrowsesNorSaves) {
    startProgram();
    withSettings([&] {
        // The two rounds differ in what an unwanted save would do. In the first, keltopath is
        // still empty and a save would bring up a box; in the second, both fields are filled, and
        // a save would close the dialog and write the file. The three checks cover both.
        for (const char* name : {"configpath", "keltopath"}) {
            QLineEdit* edit = field(name);
            edit->setFocus();
            QTest::keyClicks(edit, "/typed");
            // In a QDialog, Return normally presses the default button, and push buttons there are
            // auto-default unless told otherwise. The callback is empty because any dialog that
            // comes up, be it a file dialog or a message, is already the failure.
            bool popped =
                whileModalDialog([&] { QTest::keyClick(edit, Qt::Key_Return); }, [](QDialog&) {});
            EXPECT_FALSE(popped) << name;
            EXPECT_TRUE(windows->settingsDialog()->isVisible()) << name;
        }
    });
    EXPECT_FALSE(std::filesystem::exists(start.file("dresk.ini")));
}

TEST_F(DialogsSettings, TitleBarCloseDoesNotSave) {
    const std::string before = "[path]\r\nconfig=/etc/olvane.cfg\r\nkelto=/opt/kelto\r\n";
    writeSettings(before);
    startProgram();
    const int result = withSettings([&] {
        retype(field("configpath"), "/elsewhere/cfg");
        retype(field("keltopath"), "/elsewhere/kelto");
        // QDialog treats a close request like Cancel, hence the Rejected result below.
        windows->settingsDialog()->close();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(settingsText(), before);
}

TEST_F(DialogsSettings, TypedTextsSurviveClosingAndReopening) {
    writeSettings("[path]\nconfig=/etc/olvane.cfg\n");
    startProgram();
    // Kept to show at the end that closing and reopening used the same object, which is what
    // preserves the typed text.
    SettingsDialog* const created = windows->settingsDialog();
    withSettings([&] {
        // Typed without clearing, so it is added to the stored path and gives /etc/olvane.cfg.bak.
        QTest::keyClicks(field("configpath"), ".bak");
        QTest::keyClicks(field("keltopath"), "/opt/kelto");
        QTest::keyClick(windows->settingsDialog(), Qt::Key_Escape);
        EXPECT_FALSE(windows->settingsDialog()->isVisible());
    });
    // Changed on disk meanwhile: the fields were filled at creation and are not read again.
    writeSettings("[path]\nconfig=/other/cfg\nkelto=/other/kelto\n");
    withSettings([&] {
        EXPECT_EQ(field("configpath")->text(), "/etc/olvane.cfg.bak");
        EXPECT_EQ(field("keltopath")->text(), "/opt/kelto");
    });
    EXPECT_EQ(windows->settingsDialog(), created);
}

TEST_F(DialogsSettings, SavedPathsTakeEffectOnlyAtTheNextStart) {
    // No settings at start-up: the program is not configured for this run.
    writeFile(start.file("olvane.cfg"), "filearea R50.FILES /srv/r50\n");
    // Both files really exist, so a path that leads nowhere cannot be the reason for the message
    // at the end.
    writeFile(start.file("kelto"), "#!/bin/sh\n");
    startProgram();
    withSettings([&] {
        QTest::keyClicks(field("configpath"), QString::fromStdString(start.file("olvane.cfg")));
        QTest::keyClicks(field("keltopath"), QString::fromStdString(start.file("kelto")));
        EXPECT_TRUE(clickSave().text.isEmpty());
    });
    // Makes sure the path did reach the file; otherwise the message below would come from a failed
    // save and prove nothing.
    ASSERT_NE(settingsText().find("kelto=" + start.file("kelto")), std::string::npos);
    auto* hatch = windows->mainform->findChild<QPushButton*>("hatch");
    // Sending still answers that nothing is configured, although dresk.ini now holds both paths.
    const QString answer = answerMessageBox([&] { QTest::mouseClick(hatch, Qt::LeftButton); });
    EXPECT_EQ(answer, "Вы должны сначала сконфигурировать утилиту! Укажите пути!");
}

struct Browse {
    const char* name;
    // button, dialog and field are object names: what to click, what must come up, and where the
    // chosen path must arrive.
    const char* button;
    const char* dialog;
    const char* field;
    const char* title;
    // A bare file name; the test creates that file in the start directory and expects its full
    // path in the field.
    const char* chosen;
    QStringList filters;
};

class SettingsBrowse : public DialogsFixture, public ::testing::WithParamInterface<Browse> {};

TEST_P(SettingsBrowse, ChosenFileFillsTheFieldAndCancelKeepsIt) {
    const Browse& row = GetParam();
    writeFile(start.file(row.chosen), "x");
    startProgram();
    withSettings([&] {
        QLineEdit* edit = field(row.field);
        edit->setText("/typed/before");
        // Opens the file dialog on top of the settings dialog, once to cancel it and once to
        // choose a file. Returns whether a dialog came up.
        auto chooseFile = [&](bool accept) {
            return whileModalDialog(
                [&] { QTest::mouseClick(button(row.button), Qt::LeftButton); },
                [&](QDialog& dialog) {
                    auto* files = qobject_cast<QFileDialog*>(&dialog);
                    ASSERT_NE(files, nullptr);
                    EXPECT_EQ(files->objectName(), row.dialog);
                    EXPECT_EQ(files->windowTitle(), row.title);
                    // No filter of ours leaves the file dialog's own "all files" one.
                    const QStringList filters =
                        row.filters.isEmpty() ? QFileDialog().nameFilters() : row.filters;
                    EXPECT_EQ(files->nameFilters(), filters);
                    // Left open, it is rejected like Cancel.
                    if (!accept)
                        return;
                    // Put into the file name field once the dialog is up (pasted: typing
                    // would bring up the field's completion, which takes the Return), and
                    // confirmed.
                    ASSERT_TRUE(QTest::qWaitForWindowActive(files));
                    // fileNameEdit is the object name inside Qt's own file dialog; a native dialog
                    // of the desktop has no such child to fill in.
                    auto* name = files->findChild<QLineEdit*>("fileNameEdit");
                    ASSERT_NE(name, nullptr);
                    name->setText(QString::fromStdString(start.file(row.chosen)));
                    QTest::keyClick(name, Qt::Key_Return);
                    EXPECT_FALSE(files->isVisible());
                });
        };
        // Cancelling comes first, while the field still holds the typed text, so a change made by
        // mistake would show.
        ASSERT_TRUE(chooseFile(false));
        EXPECT_EQ(edit->text(), "/typed/before");
        ASSERT_TRUE(chooseFile(true));
        EXPECT_EQ(edit->text().toStdString(), start.file(row.chosen));
        // Closing the file dialog must not take the settings dialog below it along.
        EXPECT_TRUE(windows->settingsDialog()->isVisible());
    });
    // Choosing is not saving.
    EXPECT_FALSE(std::filesystem::exists(start.file("dresk.ini")));
}

// The chosen kelto.exe matches both forms of the filter, kelto*.exe on Windows and kelto*
// elsewhere, so one row serves all platforms.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, SettingsBrowse,
    ::testing::Values(
        Browse{"Config", "browseconfig", "openconfig", "configpath",
               "Укажите размещение конфигурационного файла olvane", "olvane.cfg", QStringList()},
        Browse{"Kelto", "browsekelto", "openkelto", "keltopath", "Укажите размещение kelto.exe",
               "kelto.exe",
               QStringList{platform::kWindows ? "kelto (kelto*.exe)" : "kelto (kelto*)"}}),
    [](const auto& test) { return std::string(test.param.name); });

// --- The about box -------------------------------------------------------------------------

class About : public DialogsFixture {};

TEST_F(About, OpensModallyFromTheMenuAndOkClosesIt) {
    startProgram();
    AboutDialog& about = *windows->aboutDialog();
    for (int opening = 0; opening < 2; ++opening) {
        bool seen = false;
        whileModalDialog([&] { chooseFromMenu("help", "about"); },
                         [&](QDialog& dialog) {
                             // Stored before the ASSERT, which leaves only this callback; the
                             // check after whileModalDialog still learns whether the right dialog
                             // was seen.
                             seen = &dialog == &about;
                             ASSERT_TRUE(seen) << dialog.objectName().toStdString();
                             EXPECT_TRUE(dialog.isModal());
                             EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
                             // Every line is shown whole: none wrapped, nothing to scroll.
                             auto* text = dialog.findChild<QTextEdit*>("about");
                             // Each paragraph is a text block of its own, and its layout counts
                             // the lines it takes on screen; more than one means that the
                             // paragraph was wrapped.
                             for (QTextBlock line = text->document()->begin(); line.isValid();
                                  line = line.next())
                                 EXPECT_EQ(line.layout()->lineCount(), 1)
                                     << line.text().toStdString();
                             // A scroll bar whose maximum is 0 has nowhere to go, so the text fits
                             // the box in that direction.
                             EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);
                             EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
                             auto* ok = dialog.findChild<QToolButton*>("SpeedButton1");
                             ASSERT_NE(ok, nullptr);
                             QTest::mouseClick(ok, Qt::LeftButton);
                             EXPECT_FALSE(dialog.isVisible());
                         });
        EXPECT_TRUE(seen) << "opening " << opening;
        EXPECT_EQ(about.result(), QDialog::Accepted);
        EXPECT_FALSE(about.isVisible());
    }
    // Two openings later it is still the same object, so the reference taken at the start stayed
    // valid.
    EXPECT_EQ(windows->aboutDialog(), &about);
}

TEST_F(About, ShowsTheLogoAndTheText) {
    startProgram();
    AboutDialog& about = *windows->aboutDialog();
    EXPECT_EQ(about.windowTitle(), "О программе");
    EXPECT_EQ(about.windowType(), Qt::Tool);

    auto* logo = about.findChild<QLabel*>("Logo");
    ASSERT_NE(logo, nullptr);
    const QPixmap shown = logo->pixmap();
    ASSERT_FALSE(shown.isNull());
    // Measured independently of the screen's scale: at a scale of 2 the pixmap may hold 642 by 114
    // pixels and still count as 321 by 57.
    EXPECT_EQ(shown.deviceIndependentSize().toSize(), QSize(321, 57));
    // What a toolkit without the SVG icon engine shows: the same picture at the same size.
    EXPECT_EQ(QPixmap(QStringLiteral(":/dresk/logo.png")).size(), QSize(321, 57));

    auto* text = about.findChild<QTextEdit*>("about");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->frameShape(), QFrame::NoFrame);
    const QStringList lines = text->toPlainText().split('\n');
    // An ASSERT, since the lines below index up to lines[5].
    ASSERT_EQ(lines.size(), 6) << text->toPlainText().toStdString();
    EXPECT_EQ(lines[0], "Программа предназначена для отправки файлов");
    EXPECT_EQ(lines[1], "в файлэхи с помощью файлэхопроцессора kelto,");
    EXPECT_EQ(lines[2], "входящего в состав пакета Olvane.");
    EXPECT_EQ(lines[3], "");
    // This line only has to hold something; its wording is not pinned here, unlike that of its
    // neighbours.
    EXPECT_FALSE(lines[4].trimmed().isEmpty());
    EXPECT_EQ(lines[5], "Свободная программа: GPL-3.0-or-later.");

    auto* ok = about.findChild<QToolButton*>("SpeedButton1");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "Ok");
    EXPECT_TRUE(ok->autoRaise());
}

// --- Help ----------------------------------------------------------------------------------

class Help : public DialogsFixture {
protected:
    // Replaces the desktop's handler with one that records what it was asked to open.
    // Without a dresk.chm, the HTML manual is looked for only in manualDirs.
    void recordOpenings(bool succeeds = true, const QStringList& manualDirs = {}) {
        // The function keeps a pointer to the fixture and adds to opened. What it returns tells
        // the main window whether the file could be opened, so a test can play a desktop without a
        // viewer.
        windows->mainform->setHelpOpener([this, succeeds](const QString& path) {
            opened << path;
            return succeeds;
        });
        // An empty list by default, so a manual that happens to be installed on the machine cannot
        // change the outcome.
        windows->mainform->setManualDirectories(manualDirs);
    }
    QString helpFile() const { return QString::fromStdString(start.file("dresk.chm")); }
    QString status() const { return windows->mainform->statusBar()->currentMessage(); }

    // The paths in the order they were asked for, repeats included, so a test can count the
    // requests.
    QStringList opened;
};

TEST_F(Help, OpensTheStartDirectorysFileWhereverTheBrowserIs) {
    TempDir elsewhere;
    writeFile(start.file("dresk.chm"), "help");
    // A file of the same name in the directory shown next, so that following the browser would
    // open the wrong one and not merely fail.
    writeFile(elsewhere.file("dresk.chm"), "another help");
    startProgram();
    recordOpenings();

    auto* tree = windows->mainform->findChild<QTreeView*>("selectdir");
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    tree->setCurrentIndex(model->index(QString::fromStdString(elsewhere.str())));
    // The test means something only if the window has really moved to the other directory.
    ASSERT_EQ(QDir::toNativeSeparators(windows->mainform->shownDirectory()).toStdString(),
              elsewhere.str());

    chooseFromMenu("help", "callhelp");
    EXPECT_EQ(opened, QStringList{helpFile()});
}

TEST_F(Help, EveryPressOpensItAgainByKeyOrMenu) {
    writeFile(start.file("dresk.chm"), "help");
    startProgram();
    recordOpenings();
    windows->mainform->activateWindow();
    // Shortcuts work only in the active window, so F1 would be lost before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(windows->mainform.get()));

    // F1 works wherever the focus is in the main window, a text field included.
    for (const char* name : {"selectdir", "listfiles", "descr"}) {
        auto* widget = windows->mainform->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_F1);
    }
    chooseFromMenu("help", "callhelp");
    // Four copies of the path: three presses of F1, one for each widget, and one choice from the
    // menu.
    EXPECT_EQ(opened, QStringList(4, helpFile()));
    EXPECT_TRUE(status().isEmpty()) << status().toStdString();
}

TEST_F(Help, WithoutAChmTheFirstHtmlManualFoundOpens) {
    TempDir missing;
    TempDir manual;
    writeFile(manual.file("index.html"), "<html></html>");
    startProgram();
    // The first directory does not exist, since nothing creates html inside missing; the search
    // has to pass over it and go on to the second.
    recordOpenings(
        true, {QString::fromStdString(missing.file("html")), QString::fromStdString(manual.str())});
    QTest::keyClick(windows->mainform.get(), Qt::Key_F1);
    EXPECT_EQ(opened, QStringList{QString::fromStdString(manual.file("index.html"))});

    // A dresk.chm in the start directory comes first.
    writeFile(start.file("dresk.chm"), "help");
    // The file was written while the program was running, so it is found only if each request
    // looks again. The list still holds the manual from the first press, hence last().
    QTest::keyClick(windows->mainform.get(), Qt::Key_F1);
    EXPECT_EQ(opened.last(), helpFile());
}

struct HelpFailure {
    const char* name;
    // What stands at the path of dresk.chm when help is called.
    enum { Nothing, File, Directory } atHelpPath;
    // openerSucceeds is what the recording opener returns; openerAsked is whether it is expected
    // to be called at all.
    bool openerSucceeds;
    bool openerAsked;
};

class HelpNotOpened : public Help, public ::testing::WithParamInterface<HelpFailure> {};

TEST_P(HelpNotOpened, IsNotedInTheStatusBarNamingTheFile) {
    const HelpFailure& row = GetParam();
    if (row.atHelpPath == HelpFailure::File)
        writeFile(start.file("dresk.chm"), "help");
    if (row.atHelpPath == HelpFailure::Directory)
        std::filesystem::create_directory(start.path() / "dresk.chm");
    startProgram();
    recordOpenings(row.openerSucceeds);
    chooseFromMenu("help", "callhelp");
    // A directory named dresk.chm does not count as a help file: the opener must not be asked,
    // even though it would report success.
    EXPECT_EQ(opened, row.openerAsked ? QStringList{helpFile()} : QStringList());
    // The path is named in every case, whether the file was missing or the opener failed.
    EXPECT_TRUE(status().contains(helpFile())) << status().toStdString();
}

// In the first two rows the opener would succeed, so the note in the status bar has to come from
// the search; in the last the file is there and the opener itself reports failure.
INSTANTIATE_TEST_SUITE_P(
    Help, HelpNotOpened,
    ::testing::Values(HelpFailure{"MissingFile", HelpFailure::Nothing, true, false},
                      HelpFailure{"DirectoryInItsPlace", HelpFailure::Directory, true, false},
                      HelpFailure{"FailingOpener", HelpFailure::File, false, true}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace dresk::test
