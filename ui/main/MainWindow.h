#pragma once

#include "hatch/SendControl.h"
#include "profile/Profile.h"
#include "text/CodePages.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class MainWindow;
}
class QMenu;
class QMessageBox;

namespace dresk {

class DescriptionLookup;
class EchoLookup;
class DescriptionPreview;
class EchoSelector;
class FileBrowser;
class FileList;
class JournalWindow;
class SendController;
class SettingsStore;
class StartupSequence;
class StatusNotes;
class AboutDialog;
class SettingsDialog;

// The main window: a file browser on the left, the echo, the description and the send
// button on the right. It holds the widgets, the menus and their handlers, drag and drop
// and the rule for closing; the file browser, the send, the description lookup and the
// start-up are classes of their own beside it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The start-up load: the window as settings (read once, in the start directory) say.
    explicit MainWindow(Profile profile, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens a help file with the desktop's handler; false when nothing could open it.
    using HelpOpener = std::function<bool(const QString& path)>;
    void setHelpOpener(HelpOpener opener) { helpOpener_ = std::move(opener); }
    // Where the HTML manual is looked for when the start directory holds no dresk.chm, in
    // this order; by default the installation's and the build tree's.
    void setManualDirectories(QStringList dirs) { manualDirs_ = std::move(dirs); }

    // How long a cancelled processor may go on before it is asked to end, and how long it
    // then has before it is killed.
    void setStopGracePeriods(SendControl::Duration beforeTerm, SendControl::Duration beforeKill);
    // How long a send runs before its progress is shown (half a second).
    void setProgressDelay(std::chrono::milliseconds delay);

    const Profile& profile() const;
    QString shownDirectory() const;
    FileList& fileList();
    // The settings file of the start directory.
    QString settingsPath() const;
    // Made when first asked for (the menu opening them, or a caller like this one), not at
    // start-up: they are rarely opened, and their forms would only cost the start time.
    SettingsDialog* settingsDialog();
    AboutDialog* aboutDialog();

    // Shows the directory of the first of these files (bytes, as the file system spells
    // them) and selects those of them that lie in it, as a drop from a file manager does.
    void showFiles(const std::vector<std::string>& paths);

    // True from a press of the send button until its outcome has been applied.
    bool isSending() const;
    // True until the start-up is over (see StartupSequence) and while a directory is read.
    bool isLoading() const;

    // The program is asked to end (the session ends, SIGTERM): a send under way is stopped
    // at once, nothing unsent is deleted, and the window then closes. Asked again while a
    // refused write on closing is shown, the message goes and the window closes.
    void requestQuit();

signals:
    // The window has closed for good: the program ends here.
    void closed();
    // A send's outcome has been applied to the window.
    void sendFinished();
    // The start-up is over: the tree and the echo list are in.
    void startupFinished();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    // Handlers, named after their controls and events.
    void onUseByDefaultClicked();
    void onExitTriggered();
    void onSettingsTriggered();
    void onAboutTriggered();
    void onHelpTriggered();
    void onSendClicked();
    void onDescFromFileClicked(bool checked);
    void onJournalTriggered();
    void describeCurrentFile();
    void setSendingState(bool sending);
    void onSendFinished();

private:
    void connectHandlers();
    // Writes the directory shown, for the next start; false when the write was refused.
    bool rememberDirectory();
    // What is wrong with dresk.ini, once the window is up.
    void noteProfileProblems();
    // The help to open: dresk.chm in the start directory, else the HTML manual; empty when
    // there is neither.
    QString helpFile() const;

    std::unique_ptr<Ui::MainWindow> ui_;
    SettingsStore* settings_;
    std::unique_ptr<StatusNotes> notes_;
    FileBrowser* browser_;
    EchoSelector* echoSelector_;
    DescriptionLookup* lookup_;
    DescriptionPreview* preview_;
    SendController* sender_;
    StartupSequence* startup_;
    QMenu* popup_ = nullptr;
    QPointer<JournalWindow> journalWindow_;
    SettingsDialog* settingsDialog_ = nullptr;
    AboutDialog* aboutDialog_ = nullptr;
    HelpOpener helpOpener_;
    QStringList manualDirs_;
    QPointer<QWidget> focusBeforeSend_;
    // The configuration's echoes, once read: the settings dialog checks rules against them.
    std::shared_ptr<const EchoLookup> echoes_;
    bool painted_ = false;
    bool quitting_ = false;
    // The refused write on closing is being shown: once it is answered the window closes.
    QPointer<QMessageBox> closeError_;
    bool closeAnswered_ = false;
};

} // namespace dresk
