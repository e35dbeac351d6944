#include "ui/UiTest.h"

#include "support/CaseName.h"

#include "settings/SettingsFile.h"
#include "support/Immutable.h"
#include "ui/browser/FileList.h"
#include "ui/main/Main_unit.h"

#include <QApplication>
#include <QComboBox>
#include <QFileSystemModel>
#include <QListView>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace dresk::test {
namespace {

class Startup : public UiTest {};

TEST_F(Startup, FirstStartWithoutSettingsCreatesTheFileOnClose) {
    Windows& w = startProgram();
    EXPECT_EQ(w.mainform->startupSettings().startDirectory, start.str());
    EXPECT_EQ(w.mainform->startupSettings().values.configPath, "");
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
    EXPECT_EQ(w.mainform->startupSettings().values.processorPath, "/opt/kelto");
    EXPECT_EQ(w.mainform->startupSettings().values.configPath, "/etc/olvane.cfg");
    EXPECT_EQ(w.mainform->startupSettings().values.preferredEcho, "X");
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

TEST_F(Startup, CloseWithAReadOnlySettingsFileShowsTheErrorAndCloses) {
    writeSettings("[path]\nlast=/\n");
    Windows& w = startProgram();
    ReadOnly readOnly(start.file("dresk.ini"));
    if (!readOnly.effective())
        GTEST_SKIP() << "cannot make the settings file read-only here";
    const QString error = answerMessageBox([&] { w.mainform->close(); });
    EXPECT_EQ(error.toStdString(), "Unable to write to " + start.str() + "/dresk.ini");
    EXPECT_FALSE(w.mainform->isVisible());
    EXPECT_EQ(settingsText(), "[path]\nlast=/\n");
}

TEST_F(Startup, AnUnknownCodePageIsNamedOnceTheWindowIsUp) {
    writeSettings("[codepages]\nansi=CP1251\noem=NO-SUCH-PAGE\n");
    const QString message = waitForMessageBox([&] { startProgram(); });
    EXPECT_TRUE(message.contains("oem=NO-SUCH-PAGE")) << message.toStdString();
    EXPECT_TRUE(windows->mainform->isVisible());
}

TEST_F(Startup, WindowsAreCreatedInOrderAndTheDialogsStayHidden) {
    Windows& w = startProgram();
    // Made after the main window, as its children, the settings dialog before the about box.
    const QObjectList made = w.mainform->children();
    const qsizetype options = made.indexOf(w.optionsform());
    const qsizetype about = made.indexOf(w.aboutform());
    ASSERT_GE(options, 0);
    ASSERT_GE(about, 0);
    EXPECT_LT(options, about);
    EXPECT_EQ(w.mainform->objectName(), "mainform");
    EXPECT_EQ(w.mainform->windowTitle(), "Olvane fileecho dresk GUI");
    EXPECT_EQ(w.optionsform()->objectName(), "optionsform");
    EXPECT_EQ(w.aboutform()->objectName(), "aboutform");
    EXPECT_FALSE(w.optionsform()->isVisible());
    EXPECT_FALSE(w.aboutform()->isVisible());
}

} // namespace
} // namespace dresk::test
