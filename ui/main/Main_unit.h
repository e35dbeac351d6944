#pragma once

#include "hatch/CodePages.h"
#include "hatch/SendControl.h"
#include "settings/StartupSettings.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class Tmainform;
}
class QMenu;

namespace dresk {

class DescriptionLookup;
class DescriptionPreview;
class EchoSelector;
class FileBrowser;
class FileList;
class JournalWindow;
class SendController;
class SettingsStore;
class StartupSequence;
class StatusNotes;
class Taboutform;
class Toptionsform;

// The main window: a file browser on the left, the echo, the description and the send
// button on the right. It holds the widgets, the menus and their handlers, drag and drop
// and the rule for closing; the file browser, the send, the description lookup and the
// start-up are classes of their own beside it.
class Tmainform : public QMainWindow {
    Q_OBJECT
public:
    // The start-up load: the window as settings (read once, in the start directory) say.
    explicit Tmainform(StartupSettings settings, QWidget* parent = nullptr);
    ~Tmainform() override;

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

    const StartupSettings& startupSettings() const;
    QString shownDirectory() const;
    FileList& fileList();
    // The settings file of the start directory.
    QString settingsPath() const;
    // Made once the window has first been painted; null until then.
    Toptionsform* optionsform() const { return optionsform_; }
    Taboutform* aboutform() const { return aboutform_; }

    // Shows the directory of the first of these files (bytes, as the file system spells
    // them) and selects those of them that lie in it, as a drop from a file manager does.
    void showFiles(const std::vector<std::string>& paths);

    // True from a press of the send button until its outcome has been applied.
    bool isSending() const;
    // True until the start-up is over (see StartupSequence) and while a directory is read.
    bool isLoading() const;

    // The program is asked to end (the session ends, SIGTERM): a send under way is stopped
    // at once, nothing unsent is deleted, and the window then closes.
    void requestQuit();

signals:
    // A send's outcome has been applied to the window.
    void sendFinished();
    // The start-up is over: the tree, the echo list and the dialogs are in.
    void startupFinished();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    // Handlers, named after their controls and events.
    void FormClose();
    void use_by_defaultClick();
    void exitClick();
    void pathClick();
    void aboutClick();
    void callhelpClick();
    void hatchClick();
    void descfromfileClick(bool checked);
    void journalClick();
    void describeCurrentFile();
    void setSendingState(bool sending);
    void sendDone();

private:
    void connectHandlers();
    void makeDialogs();
    void noteUnknownCodePages(const std::vector<std::string>& unknown);
    // The help to open: dresk.chm in the start directory, else the HTML manual; empty when
    // there is neither.
    QString helpFile() const;

    std::unique_ptr<Ui::Tmainform> ui_;
    SettingsStore* settings_;
    CodePages pages_;
    std::unique_ptr<StatusNotes> notes_;
    FileBrowser* browser_;
    EchoSelector* echoSelector_;
    DescriptionLookup* lookup_;
    DescriptionPreview* preview_;
    SendController* sender_;
    StartupSequence* startup_;
    QMenu* popup_ = nullptr;
    QPointer<JournalWindow> journalform_;
    Toptionsform* optionsform_ = nullptr;
    Taboutform* aboutform_ = nullptr;
    HelpOpener helpOpener_;
    QStringList manualDirs_;
    QPointer<QWidget> focusBeforeSend_;
    bool painted_ = false;
    bool quitting_ = false;
};

} // namespace dresk
