/*
 * Builds the main window and joins its parts, which do the real work. A change of the current file
 * goes to the description lookup, whose signals feed the preview and the status notes. The send
 * button starts the SendController, whose signals switch the form off and on again. The directory
 * listings wait until the first paint has been reported to the start-up sequence. Closing runs
 * through closeEvent, which refuses during a send and first writes the directory to remember;
 * quitting_, closeError_ and closeAnswered_ carry a close over the steps that delay it.
 */
#include "ui/main/MainWindow.h"

#include "base/FileSystem.h"
#include "base/Paths.h"
#include "base/Platform.h"
#include "catalogue/EchoLookup.h"
#include "describe/DescriptionSource.h"
#include "ui/browser/FileList.h"
#include "ui/common/Messages.h"
#include "ui/common/PathBytes.h"
#include "ui/common/SettingsStore.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/SettingsDialog.h"
#include "ui/echoes/EchoSelector.h"
#include "ui/journal/JournalWindow.h"
#include "ui/main/DescriptionLookup.h"
#include "ui/main/DescriptionPreview.h"
#include "ui/main/FileBrowser.h"
#include "ui/main/SendController.h"
#include "ui/main/StartupSequence.h"
#include "ui/main/StatusNotes.h"
#include "ui_MainWindow.h"

#include <dresk_paths.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <cstring>

namespace dresk {

namespace {

// The path of a dropped file as the file system spells it: the URL's percent-encoded bytes,
// not a decoded text, so that a name that is not valid in the locale's code set survives. On
// Windows, where every name is text, the local file the URL names ("/C:/x" is "C:\x").
std::string localPathBytes(const QUrl& url) {
    if constexpr (platform::kWindows)
        return nativePathBytes(url.toLocalFile());
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing. "%E9.zip" becomes the byte
    // E9 followed by ".zip", whatever the locale.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

// The compiled help in the start directory, spelt as the system spells paths, for the note that
// names it. Joined by QDir: started from "/", a plain "/" + name would give "//dresk.chm", which
// a file URL reads as a host name.
QString chmIn(const std::string& directory) {
    return QDir::toNativeSeparators(
        QDir(pathText(directory)).filePath(QStringLiteral("dresk.chm")));
}

} // namespace

// The order of creation matters: the notes come before the browser and the sender, which are
// handed a reference to them, and the lookup before the sender. The start-up sequence takes the
// browser, the echo selector, the notes and the settings, so it is made after them.
MainWindow::MainWindow(Profile profile, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::MainWindow>()),
      settings_(new SettingsStore(std::move(profile), this)) {
    ui_->setupUi(this);
    setAcceptDrops(true);
    const Settings& values = settings_->profile().settings();
    const CodePages& pages = settings_->profile().pages();

    notes_ = std::make_unique<StatusNotes>(statusBar());
    browser_ = new FileBrowser({ui_->selectdrive, ui_->selectdir, ui_->listfiles, ui_->filetype},
                               *notes_, this);
    echoSelector_ = new EchoSelector(ui_->fileecho);
    lookup_ = new DescriptionLookup(
        ui_->descr, pages.dizName(),
        [this] {
            return settings_->current().descriptionLength.value_or(kDefaultDescriptionLength);
        },
        this);
    preview_ = new DescriptionPreview(ui_->dizview, ui_->dizsource, this);
    sender_ = new SendController({this, &browser_->list(), echoSelector_, ui_->descr,
                                  ui_->rmaftersend, ui_->optsave, ui_->descfromfile},
                                 *settings_, pages, *notes_, *lookup_, this);
    startup_ = new StartupSequence({*browser_, *echoSelector_, *notes_, *settings_, pages}, this);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("mainpopup"));
    popup_->addAction(ui_->selectbytype);
    popup_->addAction(ui_->selectbymask);
    popup_->addSeparator();
    popup_->addAction(ui_->selectall);
    popup_->addAction(ui_->refresh);
    // Added to the window itself as well, so that their shortcuts work without the popup and
    // setSendingState finds them in actions().
    addAction(ui_->selectall);
    addAction(ui_->refresh);
    // Returns whether the file could be opened; onHelpTriggered turns false into a note.
    helpOpener_ = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    // The HTML manual of this installation, wherever it was put; of the prefix it was
    // configured for; or, run from a build tree, the one built there.
    manualDirs_ = {QDir(QCoreApplication::applicationDirPath())
                       .filePath(QStringLiteral(DRESK_HTML_HELP_FROM_BINDIR)),
                   pathText(DRESK_HTML_HELP_INSTALL_DIR), pathText(DRESK_HTML_HELP_BUILD_DIR)};
    // Connected before startup_->run(), so that no signal of the start-up can be missed.
    connectHandlers();

    // The directories are listed once the window has been painted (see StartupSequence).
    browser_->holdListings();
    // Has to follow holdListings: a directory change in the tree is then only noted, not read.
    browser_->startIn(QDir::currentPath());
    // setChecked does not emit clicked, so loading the setting does not write it back.
    ui_->descfromfile->setChecked(values.descriptionsFromFiles);
    noteProfileProblems();
    startup_->run();
    ui_->filetype->setCurrentIndex(0);
}

MainWindow::~MainWindow() = default;

void MainWindow::setStopGracePeriods(SendControl::Duration beforeTerm,
                                     SendControl::Duration beforeKill) {
    sender_->setStopGracePeriods(beforeTerm, beforeKill);
}

void MainWindow::setProgressDelay(std::chrono::milliseconds delay) {
    sender_->setProgressDelay(delay);
}

const Profile& MainWindow::profile() const {
    return settings_->profile();
}

QString MainWindow::shownDirectory() const {
    return browser_->shownDirectory();
}

FileList& MainWindow::fileList() {
    return browser_->list();
}

QString MainWindow::settingsPath() const {
    return pathText(settings_->path());
}

bool MainWindow::isSending() const {
    return sender_->isSending();
}

// Start-up and browser both have to be through. A listing held back counts as loading too, since
// FileBrowser reports one that is due.
bool MainWindow::isLoading() const {
    return !startup_->isDone() || browser_->isLoading();
}

// Called once, when the objects it connects exist; a second call would double the connections and
// run the handlers twice.
void MainWindow::connectHandlers() {
    connect(ui_->use_by_default, &QPushButton::clicked, this, &MainWindow::onUseByDefaultClicked);
    connect(ui_->hatch, &QPushButton::clicked, this, &MainWindow::onSendClicked);
    connect(ui_->exit, &QAction::triggered, this, &MainWindow::onExitTriggered);
    connect(ui_->path, &QAction::triggered, this, &MainWindow::onSettingsTriggered);
    connect(ui_->about, &QAction::triggered, this, &MainWindow::onAboutTriggered);
    connect(ui_->callhelp, &QAction::triggered, this, &MainWindow::onHelpTriggered);
    connect(ui_->journal, &QAction::triggered, this, &MainWindow::onJournalTriggered);
    connect(ui_->descfromfile, &QCheckBox::clicked, this, &MainWindow::onDescFromFileClicked);
    connect(ui_->selectbytype, &QAction::triggered, browser_,
            &FileBrowser::onSelectByTypeTriggered);
    connect(ui_->selectbymask, &QAction::triggered, browser_,
            &FileBrowser::onSelectByMaskTriggered);
    connect(ui_->refresh, &QAction::triggered, browser_, &FileBrowser::onRefreshTriggered);
    connect(ui_->selectall, &QAction::triggered, ui_->listfiles, &QListView::selectAll);
    connect(ui_->listfiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A scroll area gives this position in the coordinates of its viewport, not of its frame,
        // so the viewport has to map it.
        popup_->popup(ui_->listfiles->viewport()->mapToGlobal(at));
    });
    // The connection belongs to the selection model the view has now. Giving the view another
    // model replaces it, and the current file would then no longer be followed.
    connect(ui_->listfiles->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MainWindow::describeCurrentFile);
    connect(lookup_, &DescriptionLookup::found, this,
            [this](const QString& file, DescriptionSource source) {
                // Indexed by the number of the DescriptionSource, so the names must stand in the
                // order of the enumeration. A source added there needs its name here, or the index
                // runs past the end.
                static const char* const kSources[] = {"FILE_ID.DIZ", "DESC.SDI", "FILES.BBS",
                                                       "DESCRIPT.ION"};
                notes_->show(tr("Описание файла %1 взято из %2.")
                                 .arg(file, QString::fromLatin1(kSources[int(source)])));
            });
    connect(lookup_, &DescriptionLookup::shown, preview_, &DescriptionPreview::show);
    connect(lookup_, &DescriptionLookup::unreadable, this, [this](const QString& file) {
        notes_->show(
            tr("Архив %1 повреждён или зашифрован: описание из него не прочитано.").arg(file));
    });
    connect(sender_, &SendController::sendingChanged, this, &MainWindow::setSendingState);
    connect(sender_, &SendController::finished, this, &MainWindow::onSendFinished);
    connect(sender_, &SendController::journalWritten, this, [this] {
        if (journalWindow_ && journalWindow_->isVisible())
            journalWindow_->reload();
    });
    connect(startup_, &StartupSequence::done, this, &MainWindow::startupFinished);
    connect(startup_, &StartupSequence::echoesRead, this,
            [this](std::shared_ptr<const EchoSearch> echoes) {
                // The watched folders' rules name echoes too.
                echoes_ = std::make_shared<const EchoLookup>(std::move(echoes),
                                                             settings_->profile().pages());
                // A dialog made before the echoes were read gets them here; one made later takes
                // them from echoes_ in settingsDialog().
                if (settingsDialog_)
                    settingsDialog_->setEchoes(echoes_);
            });
}

// Gathers the problems into one message. Each unreadable settings file has a paragraph of its own,
// and these come first; the unknown code pages share one paragraph, separated by commas. Without
// either, no box appears.
void MainWindow::noteProfileProblems() {
    QStringList unknown;
    QStringList unreadable;
    for (const ProfileProblem& problem : settings_->profile().problems()) {
        if (problem.kind == ProfileProblem::Kind::UnknownCodePage)
            unknown << QString::fromStdString(problem.subject);
        else if (problem.kind == ProfileProblem::Kind::SettingsUnreadable)
            unreadable << tr("Не удалось прочитать %1: %2")
                              .arg(pathText(problem.subject),
                                   QString::fromLocal8Bit(std::strerror(problem.error)));
    }
    QStringList texts = unreadable;
    if (!unknown.isEmpty())
        texts << tr("В dresk.ini, раздел [codepages], указана неизвестная "
                    "кодовая страница: %1. Используется кодировка "
                    "системы (%2).")
                     .arg(unknown.join(QStringLiteral(", ")),
                          QString::fromStdString(CodePages::localeCodeSet()));
    if (texts.isEmpty())
        return;
    // Told once the window is up, not in the middle of its construction.
    QTimer::singleShot(
        0, this, [this, text = texts.join(QStringLiteral("\n\n"))] { showMessage(this, text); });
}

// Made at the first call and used again afterwards, so callers must come through here rather than
// use settingsDialog_, which may still be null.
SettingsDialog* MainWindow::settingsDialog() {
    if (!settingsDialog_) {
        settingsDialog_ = new SettingsDialog(*settings_, this);
        if (echoes_)
            settingsDialog_->setEchoes(echoes_);
    }
    return settingsDialog_;
}

AboutDialog* MainWindow::aboutDialog() {
    if (!aboutDialog_)
        aboutDialog_ = new AboutDialog(this);
    return aboutDialog_;
}

// False means the write was refused; the reason is then in settings_->writeErrorText().
bool MainWindow::rememberDirectory() {
    return settings_->writeNow(keys::last, browser_->directoryToRemember());
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        // This event is seen before the base class handles it. The queued call lets the paint
        // finish first, and painted_ keeps later paints from reporting again.
        QMetaObject::invokeMethod(startup_, &StartupSequence::windowPainted, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

// The tests stand in this order on purpose: a send refuses the close outright, an open error box
// takes it as its answer, and only then is the directory written. A refused write leads to the
// box, its answer to closeAnswered_ and a second close(), which skips the write.
void MainWindow::closeEvent(QCloseEvent* event) {
    // While files are being sent the window stays: the progress dialog is in front, and the
    // files still to be deleted must not be left to chance.
    if (sender_->isSending()) {
        event->ignore();
        return;
    }
    if (closeError_) {
        // Asked again while the refusal is shown: that is an answer too.
        event->ignore();
        // Emits finished just as the button does, so the handler below closes the window in this
        // case too.
        closeError_->done(QMessageBox::Ok);
        return;
    }
    if (!closeAnswered_ && !rememberDirectory()) {
        // A refused write is shown and answered before the window goes. Closed at once, the
        // window would hide its own message with it and leave nothing on the screen to end
        // the program by; the box's answer closes the window for good instead.
        event->ignore();
        closeError_ = showStandardError(this, settings_->writeErrorText());
        // Queued, so that the window closes after the box has finished reporting its end and not
        // from within its signal.
        connect(closeError_, &QDialog::finished, this, [this] {
            closeAnswered_ = true;
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        });
        return;
    }
    event->accept();
    // Emitted only for an accepted close; the refusals above return before it.
    emit closed();
}

// During a send a plain close() would be ignored by closeEvent. The wish is kept in quitting_
// instead, the send is told to stop, and onSendFinished closes the window.
void MainWindow::requestQuit() {
    if (sender_->isSending()) {
        quitting_ = true;
        sender_->stopNow();
        return;
    }
    close();
}

// The sender must no longer count as sending when it emits finished, or closeEvent would refuse
// the close made here. Listeners hear of the end before the window goes.
void MainWindow::onSendFinished() {
    emit sendFinished();
    if (quitting_)
        close();
}

void MainWindow::setSendingState(bool sending) {
    // Nothing the user does during a send may land on the form: it is off from the first
    // moment, and what is clicked or typed meanwhile is dropped, never replayed afterwards.
    if (sending)
        focusBeforeSend_ = QApplication::focusWidget();
    // The focus was noted above because disabling the widget that has it takes it away.
    centralWidget()->setEnabled(!sending);
    menuBar()->setEnabled(!sending);
    // These actions also belong to the window, so disabling the menu bar alone would leave their
    // shortcuts working.
    for (QAction* action : actions())
        action->setEnabled(!sending);
    // Comes after the enabling, since a disabled widget cannot take the focus. The pointer is null
    // when nothing in the program had it.
    if (!sending && focusBeforeSend_)
        focusBeforeSend_->setFocus();
}

void MainWindow::onSendClicked() {
    sender_->send();
}

// Runs at each change of the current item. With no current file the path is empty, which lookUp
// takes as "none", so the lookup of the file just left is not kept.
void MainWindow::describeCurrentFile() {
    const std::string name = browser_->list().currentName();
    lookup_->lookUp(name.empty() ? std::string() : joinPath(browser_->list().directory(), name));
}

void MainWindow::onUseByDefaultClicked() {
    // The text is taken now and carried into the callback, so the message names the echo that was
    // saved even if another is selected by the time the write ends.
    const QString text = echoSelector_->text(echoSelector_->selectedIndex());
    settings_->write(
        keys::preferredEcho, echoSelector_->selectedName(), [this, text](bool written) {
            if (written)
                showMessage(this, tr("Файлэха %1 назначена используемой по умолчанию.").arg(text));
            else
                showStandardError(this, settings_->writeErrorText());
        });
}

// Bound to clicked, so it answers the user and not the constructor's setChecked. Only a failure is
// told.
void MainWindow::onDescFromFileClicked(bool checked) {
    settings_->write(keys::descFromFile, std::string(checked ? kOn : kOff), [this](bool written) {
        if (!written)
            showStandardError(this, settings_->writeErrorText());
    });
}

void MainWindow::onExitTriggered() {
    close();
}

void MainWindow::onSettingsTriggered() {
    settingsDialog()->open();
}

void MainWindow::onAboutTriggered() {
    aboutDialog()->open();
}

void MainWindow::onJournalTriggered() {
    if (!journalWindow_) {
        // Made at the first request and kept. The decoder holds its own copy of the code pages, so
        // it does not depend on the profile staying as it is.
        journalWindow_ = new JournalWindow(
            settings_->profile().journalPath(), *settings_,
            [pages = settings_->profile().pages()](std::string_view bytes) {
                return fromAnsi(QByteArray(bytes.data(), qsizetype(bytes.size())), pages);
            },
            this);
    }
    journalWindow_->show();
    // A window that is already open may lie behind others; show() alone would leave it there.
    journalWindow_->raise();
    journalWindow_->activateWindow();
}

// The compiled help beside the profile wins, then the first of manualDirs_ that has an index.html.
// The result is empty when neither is found.
QString MainWindow::helpFile() const {
    const QString chm = chmIn(settings_->profile().directory());
    if (QFileInfo(chm).isFile())
        return chm;
    for (const QString& dir : manualDirs_) {
        // Folds steps such as "bin/../doc" into "doc", so the path is readable in a note.
        const QString index = QDir::cleanPath(dir + QStringLiteral("/index.html"));
        if (QFileInfo(index).isFile())
            return QDir::toNativeSeparators(index);
    }
    return {};
}

// When nothing is found, the note names the compiled help's place only, not the manual directories
// that were tried.
void MainWindow::onHelpTriggered() {
    const QString helpPath = helpFile();
    if (helpPath.isEmpty()) {
        notes_->show(tr("Файл справки %1 не найден.").arg(chmIn(settings_->profile().directory())));
        return;
    }
    if (helpOpener_(helpPath))
        statusBar()->clearMessage(); // an earlier note that help could not be opened is over
    else
        notes_->show(tr("Не удалось открыть файл справки %1: нет программы для его просмотра.")
                         .arg(helpPath));
}

// Without this acceptance no drop would follow. Only the presence of URLs is tested here;
// dropEvent sorts out which of them can be shown.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            continue;
        std::string path = localPathBytes(url);
        const std::optional<FileStatus> status = fileStatus(path);
        // Directories and paths without a status are left out: of a folder, a.zip and a web link
        // dropped together, only a.zip remains.
        if (status && status->kind != FileKind::Directory)
            paths.push_back(std::move(path));
    }
    // The window itself takes the drops and stays enabled during a send, so setSendingState does
    // not stop them; this test does.
    if (paths.empty() || sender_->isSending())
        return;
    event->acceptProposedAction();
    showFiles(paths);
}

// An empty string from the browser means the files are shown; other text is the error for the
// user.
void MainWindow::showFiles(const std::vector<std::string>& paths) {
    if (const QString error = browser_->showFiles(paths); !error.isEmpty())
        showStandardError(this, error);
}

} // namespace dresk
