#pragma once

#include "hatch/CodePages.h"
#include "hatch/SendControl.h"
#include "settings/StartupSettings.h"

#include <QFutureWatcher>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class Tmainform;
}
class QMenu;
class QProgressDialog;

namespace dresk {

class DirectoryTree;
class EchoSearch;
class EchoSelector;
class FileList;
class JournalWindow;
class SendJob;
class Taboutform;
class Toptionsform;

// The main window: a file browser on the left, the echo, the description and the send
// button on the right. Its construction is the start-up load.
class Tmainform : public QMainWindow {
    Q_OBJECT
public:
    explicit Tmainform(QWidget* parent = nullptr);
    ~Tmainform() override;

    void setDialogs(Toptionsform* options, Taboutform* about);

    // Opens a help file with the desktop's handler; false when nothing could open it.
    using HelpOpener = std::function<bool(const QString& path)>;
    void setHelpOpener(HelpOpener opener) { helpOpener_ = std::move(opener); }
    // Where the HTML manual is looked for when the start directory holds no dresk.chm, in
    // this order; by default the installation's and the build tree's.
    void setManualDirectories(QStringList dirs) { manualDirs_ = std::move(dirs); }

    // How long a cancelled processor may go on before it is asked to end, and how long it
    // then has before it is killed.
    void setStopGracePeriods(SendControl::Duration beforeTerm, SendControl::Duration beforeKill);

    const StartupSettings& startupSettings() const { return settings_; }
    QString shownDirectory() const;
    FileList& fileList() { return *fileList_; }

    // The settings file of the start directory.
    QString settingsPath() const;

    // Shows the directory of the first of these files (bytes, as the file system spells
    // them) and selects those of them that lie in it, as a drop from a file manager does.
    void showFiles(const std::vector<std::string>& paths);

    // True from a press of the send button until its outcome has been applied.
    bool isSending() const { return job_ != nullptr; }
    // True while the echo list or a directory is being read, and until the directory tree
    // is filled and the dialogs are made (after the first paint).
    bool isLoading() const;

    // The program is asked to end (the session ends, SIGTERM): a send under way is stopped
    // at once, nothing unsent is deleted, and the window then closes.
    void requestQuit();

signals:
    // A send's outcome has been applied to the window.
    void sendFinished();
    // The window has been painted for the first time (told once, after that paint).
    void firstPainted();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    // Handlers, named after their controls and events.
    void FormCreate();
    void FormClose();
    void selectdriveChange();
    void selectdirChange();
    void filetypeChange();
    void use_by_defaultClick();
    void exitClick();
    void pathClick();
    void aboutClick();
    void callhelpClick();
    void hatchClick();
    void selectbytypeClick();
    void selectbymaskClick();
    void refreshClick();

    void descfromfileClick(bool checked);
    void journalClick();
    void describeCurrentFile();
    void descriptionEdited();

    void echoesLoaded();
    void listLoaded();
    void listFailed(const QString& message);
    void noteSlowListing();

    void sendChecked();
    void sendStarting(int index, int count, const QString& fileName);
    void sendDone();
    void showSendProgress();
    void cancelSend();

private:
    void connectHandlers();
    void setDriveFor(const QString& dir);
    QString driveDirectory(const QString& root) const;
    std::string currentEchoBytes() const;
    // The help to open: dresk.chm in the start directory, else the HTML manual; empty when
    // there is neither.
    QString helpFile() const;
    void addStatusNote(const QString& note);
    void restoreDirectory(const std::string& remembered);
    void setSendingState(bool sending);
    // Asks what to do with files that went into the same echo before; fills skip with the
    // indices to leave out. False when the send is not to go ahead at all.
    bool askAboutEarlierSends(std::vector<std::size_t>& skip);
    std::string journalPath() const;
    void showDescriptionNote(const QString& note);

    std::unique_ptr<Ui::Tmainform> ui_;
    DirectoryTree* tree_ = nullptr;
    // The echo list and the files' own descriptions are read on threads of their own: the
    // toolkit's shared pool also serves the painting of the window.
    QThreadPool readers_;
    FileList* fileList_ = nullptr;
    EchoSelector* echoSelector_ = nullptr;
    QFutureWatcher<std::shared_ptr<const EchoSearch>>* echoLoad_ = nullptr;
    QString slowListingNote_;
    QMenu* popup_ = nullptr;
    StartupSettings settings_;
    CodePages pages_;
    QStringList volumes_;
    QHash<QString, QString> lastOnDrive_;
    QString lastMask_ = QStringLiteral("*.zip;*.rar");
    QStringList startupNotes_;
    bool loading_ = false;
    bool painted_ = false; // the window has been painted once
    bool startupListing_ = false; // the remembered directory is being read
    QPointer<JournalWindow> journalform_;
    Toptionsform* optionsform_ = nullptr;
    Taboutform* aboutform_ = nullptr;
    HelpOpener helpOpener_;
    QStringList manualDirs_;

    // The description dresk put into the field for the focused file; a text the user typed
    // or edited is never replaced.
    QString autoDescription_;
    QString descriptionNote_;
    std::shared_ptr<std::atomic<bool>> describeCancel_;

    SendJob* job_ = nullptr;
    QString sendEcho_;
    QPointer<QProgressDialog> progress_;
    QPointer<QWidget> focusBeforeSend_;
    QString progressLabel_;
    int progressValue_ = 0;
    int progressMaximum_ = 0;
    bool quitAfterSend_ = false;
    SendControl::Duration graceBeforeTerm_ = SendControl::kGraceBeforeTerm;
    SendControl::Duration graceBeforeKill_ = SendControl::kGraceBeforeKill;
};

} // namespace dresk
