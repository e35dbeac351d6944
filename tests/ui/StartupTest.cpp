#include "ui/UiTest.h"

#include "settings/SettingsFile.h"
#include "support/Immutable.h"
#include "ui/FileBrowser.h"
#include "ui/Main_unit.h"

#include <QApplication>
#include <QComboBox>
#include <QFileSystemModel>
#include <QListView>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <unistd.h>

namespace dresk::test {
namespace {

class Startup : public UiTest {};

TEST_F(Startup, FirstStartWithoutSettingsCreatesTheFileOnClose) {
    Windows& w = startProgram();
    EXPECT_EQ(w.mainform->startupSettings().startDirectory, start.str());
    EXPECT_EQ(w.mainform->startupSettings().configPath, "");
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
    EXPECT_EQ(w.mainform->startupSettings().processorPath, "/opt/kelto");
    EXPECT_EQ(w.mainform->startupSettings().configPath, "/etc/olvane.cfg");
    EXPECT_EQ(w.mainform->startupSettings().preferredEcho, "X");
    EXPECT_EQ(w.mainform->settingsPath().toStdString(), start.str() + "/dresk.ini");
}

TEST_F(Startup, AnErrorInTheStartUpLoadIsShownAndTheProgramGoesOn) {
    // A remembered "directory" that is a link to itself cannot be shown.
    const std::string loop = start.file("loop");
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    writeSettings("[path]\nlast=" + loop + "\nkelto=/bin/true\nconfig=" + start.file("cfg") + "\n");
    writeFile(start.file("cfg"), "filearea R50.FILES /srv/r50\n");

    QString error = answerMessageBox([&] { startProgram(); });
    EXPECT_TRUE(error.contains("loop")) << error.toStdString();
    // The rest of the load was skipped; the window is up and usable.
    EXPECT_EQ(windows->mainform->findChild<QComboBox*>("fileecho")->count(), 0);
    EXPECT_TRUE(windows->mainform->isVisible());
    windows->mainform->close();
    EXPECT_NE(settingsText().find("last=" + start.str()), std::string::npos);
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
    const QString message = answerMessageBox([&] {
        startProgram();
        QTest::qWait(50);
    });
    EXPECT_TRUE(message.contains("oem=NO-SUCH-PAGE")) << message.toStdString();
    EXPECT_TRUE(windows->mainform->isVisible());
}

TEST_F(Startup, WindowsAreCreatedInOrderAndTheDialogsStayHidden) {
    Windows& w = startProgram();
    EXPECT_EQ(w.mainform->objectName(), "mainform");
    EXPECT_EQ(w.mainform->windowTitle(), "Olvane fileecho dresk GUI");
    EXPECT_EQ(w.optionsform->objectName(), "optionsform");
    EXPECT_EQ(w.aboutform->objectName(), "aboutform");
    EXPECT_FALSE(w.optionsform->isVisible());
    EXPECT_FALSE(w.aboutform->isVisible());
}

} // namespace
} // namespace dresk::test
