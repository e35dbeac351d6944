#include "ui/UiTest.h"

#include "support/CaseName.h"

#include "settings/SettingsFile.h"
#include "support/ReadOnly.h"
#include "ui/browser/FileList.h"
#include "ui/main/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFileSystemModel>
#include <QListView>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace dresk::test {
namespace {

class Startup : public UiTest {};

TEST_F(Startup, FirstStartWithoutSettingsCreatesTheFileOnClose) {
    Windows& w = startProgram();
    EXPECT_EQ(w.mainform->profile().directory(), start.str());
    EXPECT_EQ(w.mainform->profile().settings().configPath, "");
    EXPECT_EQ(w.mainform->findChild<QComboBox*>("fileecho")->count(), 0);
    EXPECT_EQ(w.mainform->shownDirectory().toStdString(), start.str());
    EXPECT_FALSE(std::filesystem::exists(start.file("dresk.ini")));

    w.mainform->close();
    EXPECT_EQ(settingsText(), "[path]\nlast=" + start.str() + "\n");
}

TEST_F(Startup, RestoresAndSavesTheRememberedDirectory) {
    TempDir elsewhere;
    writeFile(elsewhere.file("b.zip"), "b");
    writeFile(elsewhere.file("a.txt"), "a");
    std::filesystem::create_directory(elsewhere.path() / "sub");
    writeSettings("[path]\r\nlast=" + elsewhere.str() + "\r\n");

    Windows& w = startProgram();
    EXPECT_EQ(w.mainform->shownDirectory().toStdString(), elsewhere.str());
    FileList& list = w.mainform->fileList();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.entry(0), "a.txt");
    EXPECT_EQ(list.entry(1), "b.zip");
    EXPECT_EQ(w.mainform->findChild<QComboBox*>("filetype")->currentIndex(), 0);

    // The tree shows the directory: selected, and its parents opened.
    auto* shown = w.mainform->findChild<QTreeView*>("selectdir");
    auto* tmodel = qobject_cast<QFileSystemModel*>(shown->model());
    EXPECT_EQ(tmodel->filePath(shown->currentIndex()).toStdString(), elsewhere.str());
    EXPECT_TRUE(shown->isExpanded(shown->currentIndex().parent()));

    // The user moves on in the tree; what it shows on closing is what the next start restores.
    const std::string sub = (elsewhere.path() / "sub").string();
    auto* tree = w.mainform->findChild<QTreeView*>("selectdir");
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    tree->setCurrentIndex(model->index(QString::fromStdString(sub)));
    EXPECT_EQ(w.mainform->shownDirectory().toStdString(), sub);
    settle();
    EXPECT_EQ(list.count(), 0);
    w.mainform->close();
    EXPECT_EQ(settingsText(), "[path]\r\nlast=" + sub + "\r\n");
}

TEST_F(Startup, RemovedRememberedDirectoryFallsBackToItsParent) {
    TempDir elsewhere;
    writeSettings("[path]\nlast=" + (elsewhere.path() / "gone" / "deeper").string() + "\n");
    Windows& w = startProgram();
    EXPECT_EQ(w.mainform->shownDirectory().toStdString(), elsewhere.str());
    EXPECT_TRUE(w.mainform->statusBar()->currentMessage().contains("gone"));
}

TEST_F(Startup, SettingsAndHelpAreLookedForInTheWorkingDirectory) {
    // Started from a directory other than the one holding the executable.
    writeSettings("[path]\nkelto=/opt/kelto\nconfig=/etc/olvane.cfg\n[options]\npref_fecho=X\n");
    Windows& w = startProgram();
    EXPECT_EQ(w.mainform->profile().settings().processorPath, "/opt/kelto");
    EXPECT_EQ(w.mainform->profile().settings().configPath, "/etc/olvane.cfg");
    EXPECT_EQ(w.mainform->profile().settings().preferredEcho, "X");
    EXPECT_EQ(w.mainform->settingsPath().toStdString(), start.str() + "/dresk.ini");
}

// A remembered "last" that is no usable directory is treated like a removed one: its parent
// is shown with a note, and the rest of the start-up, the echo list included, goes on.
struct UnusableLast {
    const char* name;
    // Makes what "last" names, from a path to start with, and returns the name.
    std::function<std::string(const std::string& path)> make;
};

class StartupWithUnusableLast : public Startup,
                                public ::testing::WithParamInterface<UnusableLast> {};

TEST_P(StartupWithUnusableLast, ShowsItsParentAndLoadsTheRest) {
    const std::string last = GetParam().make(start.file("last"));
    writeSettings("[path]\nlast=" + last + "\nkelto=/bin/true\nconfig=" + start.file("cfg") + "\n");
    writeFile(start.file("cfg"), "filearea R50.FILES /srv/r50\n");

    EXPECT_EQ(answerMessageBox([&] { startProgram(); }), "");
    EXPECT_EQ(windows->mainform->shownDirectory().toStdString(), start.str());
    const QString status = windows->mainform->statusBar()->currentMessage();
    EXPECT_TRUE(status.contains(QString::fromStdString(start.file("last"))))
        << status.toStdString();
    EXPECT_EQ(windows->mainform->findChild<QComboBox*>("fileecho")->count(), 1);
    windows->mainform->close();
    EXPECT_NE(settingsText().find("last=" + start.str() + "\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupWithUnusableLast,
    ::testing::Values(
        UnusableLast{"a file",
                     [](const std::string& path) {
                         writeFile(path, "x");
                         return path;
                     }},
        UnusableLast{"a dangling link",
                     [](const std::string& path) {
                         EXPECT_EQ(::symlink((path + "-gone").c_str(), path.c_str()), 0);
                         return path;
                     }},
        UnusableLast{"a link to itself",
                     [](const std::string& path) {
                         EXPECT_EQ(::symlink(path.c_str(), path.c_str()), 0);
                         return path;
                     }},
        // Unpacked from an old archive: the name is not valid in the locale's code set.
        UnusableLast{"a name the windows cannot show",
                     [](const std::string& path) {
                         std::filesystem::create_directory(path + "\x8F\xE0");
                         return path + "\x8F\xE0";
                     }}),
    caseName<UnusableLast>);

TEST_F(Startup, NotesOfOneStartUpAreAllKept) {
    writeSettings("[path]\nlast=" + start.file("gone") +
                  "\nkelto=/bin/true\nconfig=" + start.file("no-such.cfg") + "\n");
    startProgram();
    const QString status = windows->mainform->statusBar()->currentMessage();
    EXPECT_TRUE(status.contains(QString::fromStdString(start.file("gone"))))
        << status.toStdString();
    EXPECT_TRUE(status.contains("no-such.cfg")) << status.toStdString();
}

// A write refused on closing is shown and answered, and then the window closes for good
// (closed() is what ends the program), however the close was asked for: the window hidden
// with its message still to answer would leave a program with nothing on the screen.
struct RefusedClose {
    const char* name;
    std::function<void(MainWindow&)> close;
};

class CloseWithARefusedWrite : public Startup, public ::testing::WithParamInterface<RefusedClose> {
protected:
    // Closes as the case says and answers the refusal; returns its text.
    QString closeAndAnswer() {
        MainWindow& window = *windows->mainform;
        QSignalSpy closed(&window, &MainWindow::closed);
        const QString error = answerMessageBox([&] { GetParam().close(window); });
        EXPECT_TRUE(waitUntil([&] { return closed.count() == 1; }, 10000));
        EXPECT_FALSE(window.isVisible());
        return error;
    }
};

TEST_P(CloseWithARefusedWrite, ReadOnlySettingsFile) {
    writeSettings("[path]\nlast=/\n");
    startProgram();
    ReadOnly readOnly(start.file("dresk.ini"));
    if (!readOnly.effective())
        GTEST_SKIP() << "cannot make the settings file read-only here";
    EXPECT_EQ(closeAndAnswer().toStdString(), "Unable to write to " + start.str() + "/dresk.ini");
    EXPECT_EQ(settingsText(), "[path]\nlast=/\n");
}

TEST_P(CloseWithARefusedWrite, StartDirectoryWithALineBreak) {
    // The directory to remember is the one started in; no settings line can hold its name.
    const std::string odd = start.file("two\nlines");
    ASSERT_TRUE(std::filesystem::create_directory(odd));
    ASSERT_EQ(::chdir(odd.c_str()), 0);
    startProgram();
    EXPECT_FALSE(closeAndAnswer().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(odd + "/dresk.ini"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CloseWithARefusedWrite,
    ::testing::Values(RefusedClose{"the window's button", [](MainWindow& w) { w.close(); }},
                      RefusedClose{"Ctrl X",
                                   [](MainWindow& w) {
                                       w.activateWindow();
                                       QTest::keyClick(&w, Qt::Key_X, Qt::ControlModifier);
                                   }},
                      // SIGTERM and the end of the desktop session both come in as this.
                      RefusedClose{"a request to quit", [](MainWindow& w) { w.requestQuit(); }}),
    caseName<RefusedClose>);

TEST_F(Startup, AskedToQuitAgainWhileARefusedWriteIsShownTheWindowCloses) {
    writeSettings("[path]\nlast=/\n");
    Windows& w = startProgram();
    ReadOnly readOnly(start.file("dresk.ini"));
    if (!readOnly.effective())
        GTEST_SKIP() << "cannot make the settings file read-only here";
    QSignalSpy closed(w.mainform.get(), &MainWindow::closed);
    w.mainform->requestQuit();
    QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
    EXPECT_EQ(closed.count(), 0);
    w.mainform->requestQuit(); // a second SIGTERM: nobody is there to answer
    QTRY_COMPARE(closed.count(), 1);
    EXPECT_FALSE(w.mainform->isVisible());
}

TEST_F(Startup, AnUnknownCodePageIsNamedOnceTheWindowIsUp) {
    writeSettings("[codepages]\nansi=CP1251\noem=NO-SUCH-PAGE\n");
    const QString message = waitForMessageBox([&] { startProgram(); });
    EXPECT_TRUE(message.contains("oem=NO-SUCH-PAGE")) << message.toStdString();
    EXPECT_TRUE(windows->mainform->isVisible());
}

TEST_F(Startup, OnlyTheMainWindowIsMadeAtStart) {
    Windows& w = startProgram();
    EXPECT_EQ(w.mainform->objectName(), "mainform");
    EXPECT_EQ(w.mainform->windowTitle(), "Olvane fileecho dresk GUI");
    // The start-up is over, and the rarely opened windows are still to be made: each costs
    // its form, which the first appearance of the main window need not wait for.
    EXPECT_EQ(w.mainform->findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly).size(), 0);
    EXPECT_EQ(w.mainform->findChild<QWidget*>("optionsform"), nullptr);
    EXPECT_EQ(w.mainform->findChild<QWidget*>("aboutform"), nullptr);
    EXPECT_EQ(w.mainform->findChild<QWidget*>("journalform"), nullptr);
}

} // namespace
} // namespace dresk::test
