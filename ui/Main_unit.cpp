#include "ui/Main_unit.h"

#include "browse/FileMask.h"
#include "base/Paths.h"
#include "catalogue/EchoList.h"
#include "catalogue/EchoSearch.h"
#include "describe/OwnDescription.h"
#include "hatch/SendWorkflow.h"
#include "settings/SettingsFile.h"
#include "ui/About.h"
#include "ui/DirectoryTree.h"
#include "ui/EchoSelector.h"
#include "ui/FileList.h"
#include "ui/JournalWindow.h"
#include "ui/Messages.h"
#include "ui/Options.h"
#include "ui/PathBytes.h"
#include "ui/SendJob.h"
#include "ui/Volumes.h"
#include "ui_Main_unit.h"

#include <dresk_paths.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace dresk {

namespace {

constexpr int kShowProgressAfterMs = 500;
constexpr int kSlowListingMs = 300;

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A directory the windows can show and use: it exists, and its name survives being decoded
// for display, so that the path taken back from the tree is this very directory.
bool isUsableDirectory(const std::string& path) {
    return isDirectory(path) && pathBytes(pathText(path)) == path;
}

const char* const kMasks[] = {"*.*", "*.gif;*.jpg;*.png", "*.zip;*.rar"};

// Why a file was not sent, in a sentence for the user.
QString failureReason(const FileResult& file) {
    if (!file.ran)
        return Tmainform::tr("не отправлен: отправка прервана");
    const RunResult& run = file.run;
    if (run.stoppedByUser)
        return Tmainform::tr("kelto остановлен: отправка прервана");
    if (!run.started)
        return Tmainform::tr("kelto не запустился: %1")
            .arg(QString::fromLocal8Bit(std::strerror(run.startError)));
    if (!run.exited)
        return Tmainform::tr("kelto прерван сигналом %1 (%2)")
            .arg(run.signal)
            .arg(QString::fromLocal8Bit(strsignal(run.signal)));
    return Tmainform::tr("kelto завершился с кодом %1").arg(run.exitStatus);
}

// The path of a dropped file as the file system spells it: the URL's percent-encoded bytes,
// not a decoded text, so that a name that is not valid in the locale's code set survives.
std::string localPathBytes(const QUrl& url) {
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

} // namespace

Tmainform::Tmainform(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::Tmainform>()),
      pages_(CodePages::create({}, {})) {
    ui_->setupUi(this);
    setAcceptDrops(true);
    tree_ = new DirectoryTree(ui_->selectdir);
    fileList_ = new FileList(ui_->listfiles);
    connect(fileList_, &FileList::loaded, this, &Tmainform::listLoaded);
    connect(fileList_, &FileList::failed, this, &Tmainform::listFailed);
    volumes_ = volumeRoots();
    ui_->selectdrive->addItems(volumes_);
    echoSelector_ = new EchoSelector(ui_->fileecho);
    readers_.setMaxThreadCount(2);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("mainpopup"));
    popup_->addAction(ui_->selectbytype);
    popup_->addAction(ui_->selectbymask);
    popup_->addSeparator();
    popup_->addAction(ui_->selectall);
    popup_->addAction(ui_->refresh);
    addAction(ui_->selectall);
    addAction(ui_->refresh);
    helpOpener_ = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    // The HTML manual of this installation, wherever it was put; of the prefix it was
    // configured for; or, run from a build tree, the one built there.
    manualDirs_ = {QDir(QCoreApplication::applicationDirPath())
                       .filePath(QStringLiteral(DRESK_HTML_HELP_FROM_BINDIR)),
                   QFile::decodeName(DRESK_HTML_HELP_INSTALL_DIR),
                   QFile::decodeName(DRESK_HTML_HELP_BUILD_DIR)};

    connectHandlers();
    connect(this, &Tmainform::firstPainted, tree_, &DirectoryTree::fill);
    guarded(this, [this] {
        // Like any file browser, the tree starts in the directory the program was started in.
        const QString start = QDir::currentPath();
        setDriveFor(start);
        tree_->setDirectory(start);
    });
    guarded(this, [this] { FormCreate(); });
}

Tmainform::~Tmainform() {
    // The window goes before a send has ended only when the program is ending: the
    // processor is stopped and nothing unsent is deleted.
    if (job_ != nullptr) {
        job_->stopNow();
        job_->waitForFinished();
    }
}

void Tmainform::setDialogs(Toptionsform* options, Taboutform* about) {
    optionsform_ = options;
    aboutform_ = about;
}

void Tmainform::setStopGracePeriods(SendControl::Duration beforeTerm,
                                    SendControl::Duration beforeKill) {
    graceBeforeTerm_ = beforeTerm;
    graceBeforeKill_ = beforeKill;
}

QString Tmainform::shownDirectory() const {
    return tree_->directory();
}

QString Tmainform::settingsPath() const {
    return pathText(SettingsFile::inDirectory(settings_.startDirectory).path());
}

void Tmainform::connectHandlers() {
    auto on = [this](auto* sender, auto signal, void (Tmainform::*handler)()) {
        connect(sender, signal, this,
                [this, handler] { guarded(this, [&] { (this->*handler)(); }); });
    };
    on(ui_->selectdrive, &QComboBox::currentIndexChanged, &Tmainform::selectdriveChange);
    on(tree_, &DirectoryTree::directoryChanged, &Tmainform::selectdirChange);
    on(ui_->filetype, &QComboBox::currentIndexChanged, &Tmainform::filetypeChange);
    on(ui_->use_by_default, &QPushButton::clicked, &Tmainform::use_by_defaultClick);
    on(ui_->hatch, &QPushButton::clicked, &Tmainform::hatchClick);
    on(ui_->exit, &QAction::triggered, &Tmainform::exitClick);
    on(ui_->path, &QAction::triggered, &Tmainform::pathClick);
    on(ui_->about, &QAction::triggered, &Tmainform::aboutClick);
    on(ui_->callhelp, &QAction::triggered, &Tmainform::callhelpClick);
    on(ui_->selectbytype, &QAction::triggered, &Tmainform::selectbytypeClick);
    on(ui_->selectbymask, &QAction::triggered, &Tmainform::selectbymaskClick);
    connect(ui_->selectall, &QAction::triggered, ui_->listfiles, &QListView::selectAll);
    on(ui_->refresh, &QAction::triggered, &Tmainform::refreshClick);
    on(ui_->journal, &QAction::triggered, &Tmainform::journalClick);
    connect(ui_->descfromfile, &QCheckBox::clicked, this,
            [this](bool checked) { guarded(this, [&] { descfromfileClick(checked); }); });
    connect(ui_->listfiles->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Tmainform::describeCurrentFile);
    connect(ui_->descr, &QLineEdit::textEdited, this, &Tmainform::descriptionEdited);
    connect(ui_->listfiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        popup_->popup(ui_->listfiles->viewport()->mapToGlobal(at));
    });
}

void Tmainform::addStatusNote(const QString& note) {
    // The notes of one start-up are all kept; a later one must not hide an earlier one.
    if (loading_) {
        startupNotes_ << note;
        statusBar()->showMessage(startupNotes_.join(QStringLiteral(" ")));
    } else {
        statusBar()->showMessage(note);
    }
}

void Tmainform::FormCreate() {
    loading_ = true;
    const auto loaded = qScopeGuard([this] { loading_ = false; });
    std::string startDirectory = currentDirectory();
    if (startDirectory.empty()) // a directory removed under us: what the toolkit knows of it
        startDirectory = pathBytes(QDir::currentPath());
    const StartupRead read = readStartupSettings(startDirectory);
    settings_ = read.settings;

    std::vector<std::string> unknown;
    pages_ = CodePages::create(settings_.ansiCodePage, settings_.oemCodePage, settings_.dizCodePage,
                               &unknown);
    ui_->descfromfile->setChecked(
        SettingsFile::inDirectory(startDirectory).read("options", "descfromfile") == "1");
    if (!unknown.empty()) {
        QStringList names;
        for (const std::string& entry : unknown)
            names << QString::fromStdString(entry);
        const QString text = Tmainform::tr("В dresk.ini, раздел [codepages], указана неизвестная "
                                           "кодовая страница: %1. Используется кодировка "
                                           "системы (%2).")
                                 .arg(names.join(QStringLiteral(", ")),
                                      QString::fromStdString(CodePages::localeCodeSet()));
        // Told once the window is up, not in the middle of its construction.
        QTimer::singleShot(0, this, [this, text] { showMessage(this, text); });
    }

    if (!read.rememberedDirectory.empty())
        restoreDirectory(read.rememberedDirectory);

    ui_->filetype->setCurrentIndex(0);
    echoSelector_->clear();

    if (!settings_.configPath.empty() && !settings_.processorPath.empty()) {
        // Read beside the window, which is shown at once and filled when the list comes.
        // Relative paths are resolved against the directory shown, as the processor will.
        echoLoad_ = new QFutureWatcher<std::shared_ptr<const EchoSearch>>(this);
        connect(echoLoad_, &QFutureWatcher<std::shared_ptr<const EchoSearch>>::finished, this,
                &Tmainform::echoesLoaded);
        auto start = [this, config = settings_.configPath, base = pathBytes(shownDirectory())] {
            echoLoad_->setFuture(QtConcurrent::run(&readers_, [config, base] {
                return std::make_shared<const EchoSearch>(
                    std::make_shared<const EchoList>(EchoList::load(config, base)));
            }));
        };
        // Once the window has been painted: a configuration of a million lines takes a
        // processor for a third of a second, which the window's first appearance must not
        // share; a small one is read in a moment either way.
        if (painted_)
            start();
        else
            connect(this, &Tmainform::firstPainted, this, start, Qt::SingleShotConnection);
    }
}

bool Tmainform::isLoading() const {
    return echoLoad_ != nullptr || fileList_->isLoading() || !tree_->isReady() ||
           optionsform_ == nullptr;
}

void Tmainform::echoesLoaded() {
    const std::shared_ptr<const EchoSearch> echoes = echoLoad_->result();
    echoLoad_->deleteLater();
    echoLoad_ = nullptr;
    // The user may have typed an echo of their own meanwhile; it stays.
    const QString typed = ui_->fileecho->currentText();
    echoSelector_->setEchoes(echoes, pages_);
    echoSelector_->selectPreferred(settings_.preferredEcho);
    if (!typed.isEmpty() && echoSelector_->selectedIndex() < 0)
        ui_->fileecho->setEditText(typed);
    if (!echoes->list().problems().empty()) {
        QStringList notes;
        for (const LoadProblem& problem : echoes->list().problems())
            notes << QStringLiteral("%1 (%2)").arg(
                pathText(problem.path), QString::fromLocal8Bit(std::strerror(problem.error)));
        loading_ = true; // one of the start-up's notes
        addStatusNote(tr("Не удалось прочитать конфигурацию: %1").arg(notes.join("; ")));
        loading_ = false;
    }
}

void Tmainform::listLoaded() {
    startupListing_ = false;
    if (!slowListingNote_.isEmpty() && statusBar()->currentMessage() == slowListingNote_)
        statusBar()->clearMessage();
    slowListingNote_.clear();
}

void Tmainform::noteSlowListing() {
    if (!fileList_->isLoading())
        return;
    slowListingNote_ = tr("Читается каталог %1…").arg(shownDirectory());
    if (statusBar()->currentMessage().isEmpty())
        statusBar()->showMessage(slowListingNote_);
}

void Tmainform::listFailed(const QString& message) {
    if (!slowListingNote_.isEmpty() && statusBar()->currentMessage() == slowListingNote_)
        statusBar()->clearMessage();
    slowListingNote_.clear();
    // The tree goes back to the directory the list still shows: a directory that cannot be
    // read must not become the one remembered on closing, or every start would fail.
    const QString listed = pathText(fileList_->directory());
    if (!fileList_->directory().empty() && listed != shownDirectory()) {
        const QSignalBlocker blocker(tree_);
        tree_->setDirectory(listed);
        setDriveFor(listed);
    }
    if (startupListing_) {
        startupListing_ = false;
        addStatusNote(message);
        return;
    }
    showStandardError(this, message);
}

void Tmainform::restoreDirectory(const std::string& remembered) {
    // A directory removed since the last run, or a "last" that is no usable directory (a
    // file, a dangling link, a name the windows cannot show), gives way to its nearest
    // existing parent; the rest of the start-up goes on.
    std::string dir = remembered;
    if (!isUsableDirectory(dir)) {
        const QString text = pathText(remembered);
        addStatusNote(isDirectory(dir) || !QFileInfo(text).exists()
                          ? Tmainform::tr("Каталог %1 больше не существует.").arg(text)
                          : Tmainform::tr("%1 — не каталог.").arg(text));
        do
            dir = directoryOf(dir);
        while (dir != "/" && !isUsableDirectory(dir));
    }
    const QString shown = pathText(dir);
    setDriveFor(shown);
    // Should the list fail to read it, that is one of the start-up's notes, not a message.
    startupListing_ = true;
    tree_->setDirectory(shown);
}

void Tmainform::FormClose() {
    // The directory the list shows: the tree's own, as bytes that name it exactly.
    const std::string shown =
        fileList_->directory().empty() ? pathBytes(shownDirectory()) : fileList_->directory();
    SettingsFile::inDirectory(settings_.startDirectory).write("path", "last", shown);
}

bool Tmainform::event(QEvent* event) {
    if (event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        QMetaObject::invokeMethod(this, &Tmainform::firstPainted, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

void Tmainform::closeEvent(QCloseEvent* event) {
    // While files are being sent the window stays: the progress dialog is in front, and the
    // files still to be deleted must not be left to chance.
    if (job_ != nullptr) {
        event->ignore();
        return;
    }
    // A refused write is shown, but never keeps the program from being quit.
    guarded(this, [this] { FormClose(); });
    event->accept();
}

void Tmainform::requestQuit() {
    if (job_ != nullptr) {
        quitAfterSend_ = true;
        job_->stopNow();
        return;
    }
    close();
}

void Tmainform::setDriveFor(const QString& dir) {
    const QString root = volumeOf(dir, volumes_);
    int index = ui_->selectdrive->findText(root);
    if (index < 0) {
        ui_->selectdrive->addItem(root);
        index = ui_->selectdrive->count() - 1;
    }
    {
        const QSignalBlocker blocker(ui_->selectdrive);
        ui_->selectdrive->setCurrentIndex(index);
    }
    if (tree_->drive() != root)
        tree_->setDrive(root);
}

QString Tmainform::driveDirectory(const QString& root) const {
    const QString last = lastOnDrive_.value(root);
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : root;
}

void Tmainform::selectdriveChange() {
    const QString root = ui_->selectdrive->currentText();
    tree_->setDrive(root);
    {
        const QSignalBlocker blocker(tree_);
        tree_->setDirectory(driveDirectory(root));
    }
    selectdirChange();
}

void Tmainform::selectdirChange() {
    const QString dir = shownDirectory();
    const std::string bytes = pathBytes(dir);
    // The tree decodes names to show them; a name that does not survive that would give
    // another path, or none, for the runs, the deletions and the remembered directory.
    if (!isUsableDirectory(bytes)) {
        listFailed(tr("Имя каталога %1 записано не в кодовой странице системы (%2), "
                      "и dresk не может его открыть. Переименуйте каталог.")
                       .arg(dir, QString::fromStdString(CodePages::localeCodeSet())));
        return;
    }
    fileList_->setDirectory(bytes);
    QTimer::singleShot(kSlowListingMs, this, &Tmainform::noteSlowListing);
    lastOnDrive_.insert(tree_->drive(), dir);
}

void Tmainform::filetypeChange() {
    const int index = ui_->filetype->currentIndex();
    if (index >= 0 && index < int(std::size(kMasks)))
        fileList_->setMask(kMasks[index]);
}

std::string Tmainform::currentEchoBytes() const {
    return echoSelector_->selectedName();
}

void Tmainform::use_by_defaultClick() {
    const QString text = echoSelector_->text(echoSelector_->selectedIndex());
    SettingsFile::inDirectory(settings_.startDirectory)
        .write("options", "pref_fecho", currentEchoBytes());
    showMessage(this, tr("Файлэха %1 назначена используемой по умолчанию.").arg(text));
}

void Tmainform::exitClick() {
    close();
}

void Tmainform::pathClick() {
    if (optionsform_)
        optionsform_->exec();
}

void Tmainform::aboutClick() {
    if (aboutform_)
        aboutform_->exec();
}

QString Tmainform::helpFile() const {
    // Joined by QDir: started from "/", a plain "/" + name would give "//dresk.chm", which a
    // file URL reads as a host name.
    const QString chm =
        QDir(pathText(settings_.startDirectory)).filePath(QStringLiteral("dresk.chm"));
    if (QFileInfo(chm).isFile())
        return chm;
    for (const QString& dir : manualDirs_) {
        const QString index = QDir::cleanPath(dir + QStringLiteral("/index.html"));
        if (QFileInfo(index).isFile())
            return index;
    }
    return {};
}

void Tmainform::callhelpClick() {
    const QString helpPath = helpFile();
    if (helpPath.isEmpty()) {
        statusBar()->showMessage(Tmainform::tr("Файл справки %1 не найден.")
                                     .arg(QDir(pathText(settings_.startDirectory))
                                              .filePath(QStringLiteral("dresk.chm"))));
        return;
    }
    if (helpOpener_(helpPath))
        statusBar()->clearMessage(); // an earlier note that help could not be opened is over
    else
        statusBar()->showMessage(
            Tmainform::tr("Не удалось открыть файл справки %1: нет программы для его просмотра.")
                .arg(helpPath));
}

void Tmainform::hatchClick() {
    if (job_ != nullptr)
        return;
    SendRequest request;
    request.processorPath = settings_.processorPath;
    request.currentFile = fileList_->currentFilePath();
    request.selectedCount = fileList_->selectedCount();
    for (int row = 0; row < fileList_->count(); ++row)
        request.entries.push_back({fileList_->entry(row), fileList_->isSelected(row)});
    request.listDirectory = fileList_->directory();
    request.echoIndex = echoSelector_->selectedIndex();
    request.echoName = currentEchoBytes();
    request.deleteAfterSend = ui_->rmaftersend->isChecked();
    request.keepEchoSettings = ui_->optsave->isChecked();
    request.workingDirectory = fileList_->directory();

    const SendDecision decision = decide(request);
    switch (decision) {
    case SendDecision::NotConfigured:
        showMessage(this,
                    Tmainform::tr("Вы должны сначала сконфигурировать утилиту! Укажите пути!"));
        return;
    case SendDecision::NoEcho:
        showMessage(this, Tmainform::tr("Укажите файлэху, в которую посылается файл!"));
        return;
    case SendDecision::NoFile:
        showMessage(this, Tmainform::tr("Укажите файл, который посылается!"));
        return;
    case SendDecision::SingleFile:
    case SendDecision::MultiFile:
        break;
    }

    const std::optional<std::string> description =
        pages_.utf8ToAnsi(ui_->descr->text().toStdString());
    if (!description) {
        showMessage(this, Tmainform::tr("В описании есть символы, которых нет в кодовой "
                                        "странице %1. Файл не отправлен.")
                              .arg(QString::fromStdString(pages_.ansiName())));
        return;
    }
    request.description = *description;

    sendEcho_ = echoSelector_->text(request.echoIndex);
    SendSetup setup;
    setup.request = std::move(request);
    setup.decision = decision;
    setup.processorPath = settings_.processorPath;
    setup.configPath = settings_.configPath;
    setup.pages = pages_;
    setup.journalPath = journalPath();
    // Read at every send, so that the switch in the journal window counts at once.
    setup.guardAgainstDuplicates =
        SettingsFile::inDirectory(settings_.startDirectory).read("options", "dupguard") != "0";
    setup.ownDescriptions = ui_->descfromfile->isChecked();
    setup.descriptionCodePage = pages_.dizName();
    setup.graceBeforeTerm = graceBeforeTerm_;
    setup.graceBeforeKill = graceBeforeKill_;
    job_ = new SendJob(std::move(setup), this);
    connect(job_, &SendJob::checked, this, &Tmainform::sendChecked);
    connect(job_, &SendJob::starting, this, &Tmainform::sendStarting);
    connect(job_, &SendJob::finished, this, &Tmainform::sendDone);
    progressLabel_ = tr("Проверяются файлы…");
    progressValue_ = 0;
    progressMaximum_ = 0;
    setSendingState(true);
    QTimer::singleShot(kShowProgressAfterMs, this, &Tmainform::showSendProgress);
    job_->start();
}

void Tmainform::setSendingState(bool sending) {
    // Nothing the user does during a send may land on the form: it is off from the first
    // moment, and what is clicked or typed meanwhile is dropped, never replayed afterwards.
    if (sending)
        focusBeforeSend_ = QApplication::focusWidget();
    centralWidget()->setEnabled(!sending);
    menuBar()->setEnabled(!sending);
    for (QAction* action : actions())
        action->setEnabled(!sending);
    if (!sending && focusBeforeSend_)
        focusBeforeSend_->setFocus();
}

std::string Tmainform::journalPath() const {
    return joinPath(settings_.startDirectory, "dresk.log");
}

void Tmainform::sendChecked() {
    // Cancelled while the files were being checked: nothing has run, nothing is to run.
    if (job_->cancelled()) {
        job_->abandon();
        return;
    }
    std::vector<std::size_t> skip;
    if (!job_->check().earlier.empty() && !askAboutEarlierSends(skip)) {
        job_->abandon();
        return;
    }
    if (skip.size() == job_->check().targets.size()) {
        job_->abandon();
        return;
    }
    job_->proceed(skip);
}

bool Tmainform::askAboutEarlierSends(std::vector<std::size_t>& skip) {
    const SendCheck& check = job_->check();
    QStringList lines;
    for (const EarlierSend& earlier : check.earlier)
        lines << tr("%1 — отправлен %2")
                     .arg(pathText(std::string(fileNameOf(check.targets[earlier.target].path))),
                          QString::fromStdString(earlier.when));
    QMessageBox box(QMessageBox::Question, applicationTitle(),
                    tr("Эти файлы уже отправлялись в файлэху %1:\n\n%2\n\nОтправить их ещё раз?")
                        .arg(sendEcho_, lines.join(QStringLiteral("\n"))),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("earliersends"));
    QPushButton* again = box.addButton(tr("Отправить ещё раз"), QMessageBox::AcceptRole);
    QPushButton* others = box.addButton(check.earlier.size() == check.targets.size()
                                            ? tr("Не отправлять их")
                                            : tr("Отправить только остальные"),
                                        QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(tr("Отменить отправку"), QMessageBox::RejectRole);
    auto* dontAsk = new QCheckBox(tr("Не спрашивать больше"), &box);
    box.setCheckBox(dontAsk);
    box.setDefaultButton(others);
    box.setEscapeButton(cancel);
    box.exec();
    if (dontAsk->isChecked())
        guarded(this, [this] {
            SettingsFile::inDirectory(settings_.startDirectory).write("options", "dupguard", "0");
        });
    if (box.clickedButton() == again)
        return true;
    if (box.clickedButton() == others) {
        for (const EarlierSend& earlier : check.earlier)
            skip.push_back(earlier.target);
        return true;
    }
    return false;
}

void Tmainform::descfromfileClick(bool checked) {
    SettingsFile::inDirectory(settings_.startDirectory)
        .write("options", "descfromfile", checked ? "1" : "0");
}

void Tmainform::journalClick() {
    if (!journalform_) {
        journalform_ = new JournalWindow(
            journalPath(), SettingsFile::inDirectory(settings_.startDirectory).path(),
            [pages = pages_](std::string_view bytes) {
                return fromAnsi(QByteArray(bytes.data(), qsizetype(bytes.size())), pages);
            },
            this);
    }
    journalform_->show();
    journalform_->raise();
    journalform_->activateWindow();
}

void Tmainform::descriptionEdited() {
    // What the user typed is theirs: it is never replaced by a file's own description.
    autoDescription_.clear();
}

void Tmainform::showDescriptionNote(const QString& note) {
    // A note about a description never hides one that matters more, such as the outcome of
    // a send; it only takes the place of an earlier note of its own kind.
    const QString shown = statusBar()->currentMessage();
    if (!shown.isEmpty() && shown != descriptionNote_)
        return;
    descriptionNote_ = note;
    statusBar()->showMessage(note);
}

void Tmainform::describeCurrentFile() {
    if (describeCancel_)
        *describeCancel_ = true; // the focus moved on: the last lookup is no longer wanted
    describeCancel_.reset();
    const QString shown = ui_->descr->text();
    if (!shown.isEmpty() && shown != autoDescription_)
        return;
    const std::string name = fileList_->currentName();
    if (name.empty())
        return;
    const std::string path = joinPath(fileList_->directory(), name);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    describeCancel_ = cancel;
    auto* watcher = new QFutureWatcher<DescribeResult>(this);
    connect(watcher, &QFutureWatcher<DescribeResult>::finished, this,
            [this, watcher, cancel, path] {
                watcher->deleteLater();
                const DescribeResult found = watcher->result();
                if (*cancel || found.cancelled || describeCancel_ != cancel || job_ != nullptr)
                    return;
                describeCancel_.reset();
                const QString now = ui_->descr->text();
                if (!now.isEmpty() && now != autoDescription_)
                    return; // typed meanwhile
                const QString file = pathText(std::string(fileNameOf(path)));
                if (found.description) {
                    static const char* const kSources[] = {"FILE_ID.DIZ", "DESC.SDI", "FILES.BBS",
                                                           "DESCRIPT.ION"};
                    autoDescription_ = QString::fromStdString(found.description->text);
                    ui_->descr->setText(autoDescription_);
                    statusBar()->showMessage(
                        tr("Описание файла %1 взято из %2.")
                            .arg(file, QString::fromLatin1(
                                           kSources[static_cast<int>(found.description->source)])));
                } else {
                    // The text dresk put there belonged to the file before: it goes with it.
                    if (!autoDescription_.isEmpty())
                        ui_->descr->clear();
                    autoDescription_.clear();
                    if (found.damagedArchive)
                        statusBar()->showMessage(
                            tr("Архив %1 повреждён или зашифрован: описание из него не прочитано.")
                                .arg(file));
                }
            });
    watcher->setFuture(QtConcurrent::run(&readers_, [path, codePage = pages_.dizName(), cancel] {
        return findOwnDescription(path, codePage, ArchiveHelper{findArchiveHelper()}, cancel.get());
    }));
}

void Tmainform::sendStarting(int index, int count, const QString& fileName) {
    progressLabel_ =
        Tmainform::tr("Отправляется файл %1 из %2:\n%3").arg(index + 1).arg(count).arg(fileName);
    progressValue_ = index;
    progressMaximum_ = count;
    if (progress_ && !job_->cancelled()) {
        progress_->setMaximum(count);
        progress_->setLabelText(progressLabel_);
        progress_->setValue(index);
    }
}

void Tmainform::showSendProgress() {
    if (job_ == nullptr || progress_)
        return;
    auto* dialog =
        new QProgressDialog(progressLabel_, Tmainform::tr("Прервать"), 0, progressMaximum_, this);
    dialog->setObjectName(QStringLiteral("sendprogress"));
    dialog->setWindowTitle(applicationTitle());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->setValue(progressValue_);
    // Cancel asks the send to stop; the dialog stays until the worker has really ended.
    disconnect(dialog, &QProgressDialog::canceled, dialog, nullptr);
    connect(dialog, &QProgressDialog::canceled, this, &Tmainform::cancelSend);
    progress_ = dialog;
    dialog->show();
}

void Tmainform::cancelSend() {
    if (job_ == nullptr)
        return;
    job_->cancel();
    if (progress_) {
        progress_->setLabelText(Tmainform::tr("Отправка прерывается. Ждём, пока kelto "
                                              "закончит работу с текущим файлом…"));
        progress_->setCancelButton(nullptr);
    }
}

void Tmainform::sendDone() {
    const SendOutcome outcome = job_->outcome();
    job_->deleteLater();
    job_ = nullptr;
    if (progress_)
        progress_->deleteLater();
    setSendingState(false);
    const QString echo = sendEcho_;

    if (quitAfterSend_) {
        emit sendFinished();
        close();
        return;
    }

    if (outcome.abandoned) {
        statusBar()->showMessage(tr("Ничего не отправлено."));
        emit sendFinished();
        return;
    }
    const QString journalNote =
        outcome.journalError == 0
            ? QString()
            : tr(" Журнал %1 не записан: %2.")
                  .arg(pathText(journalPath()),
                       QString::fromLocal8Bit(std::strerror(outcome.journalError)));

    if (outcome.unrepresentablePath) {
        if (!journalNote.isEmpty())
            statusBar()->showMessage(journalNote.trimmed());
        emit sendFinished();
        showMessage(this, Tmainform::tr("Путь к файлу %1 нельзя передать kelto: в кодовой "
                                        "странице %2 нет некоторых его символов. Ничего не "
                                        "отправлено.")
                              .arg(pathText(*outcome.unrepresentablePath),
                                   QString::fromStdString(pages_.oemName())));
        return;
    }
    const SendResult& result = outcome.result;

    if (result.resetEchoAndDescription) {
        echoSelector_->selectPreferred(settings_.preferredEcho);
        ui_->descr->clear();
        autoDescription_.clear();
    }
    if (result.uncheckDelete)
        ui_->rmaftersend->setChecked(false);
    if (result.rereadList)
        guarded(this, [this] { fileList_->reread(); });

    QString status = Tmainform::tr("Отправлено файлов в файлэху %1: %2 из %3.")
                         .arg(echo)
                         .arg(result.sentCount())
                         .arg(result.files.size());
    if (result.deletedCount() > 0)
        status += Tmainform::tr(" Удалено: %1.").arg(result.deletedCount());
    if (result.deleteFailures() > 0)
        status += Tmainform::tr(" Не удалось удалить: %1.").arg(result.deleteFailures());
    statusBar()->showMessage(status + journalNote);
    if (journalform_ && journalform_->isVisible())
        journalform_->reload();
    emit sendFinished();

    if (!result.allSent()) {
        QStringList lines;
        for (const FileResult& file : result.files) {
            if (file.run.succeeded())
                continue;
            QString line = QStringLiteral("%1 — %2").arg(pathText(file.path), failureReason(file));
            QString output = QString::fromLocal8Bit(file.run.outputTail).trimmed();
            if (output.size() > 400)
                output = QStringLiteral("…") + output.right(400);
            if (!output.isEmpty())
                line += QStringLiteral("\n") + output;
            lines << line;
        }
        showMessage(this, Tmainform::tr("Не все файлы отправлены в файлэху %1. Неотправленные "
                                        "файлы не удалены:\n\n%2")
                              .arg(echo, lines.join(QStringLiteral("\n\n"))));
    }
}

void Tmainform::selectbytypeClick() {
    const std::string current = fileList_->currentName();
    if (current.empty())
        return;
    const FileMask sameType = FileMask::sameTypeAs(current);
    fileList_->selectWhere([&sameType](const std::string& name) { return sameType.matches(name); });
}

void Tmainform::selectbymaskClick() {
    bool ok = false;
    const QString mask = QInputDialog::getText(
        this, applicationTitle(), Tmainform::tr("Маска файлов (например, *.zip;*.rar):"),
        QLineEdit::Normal, lastMask_, &ok);
    if (!ok)
        return;
    lastMask_ = mask;
    // Names are bytes in the locale's code set; so is the mask.
    const FileMask matcher(pathBytes(mask));
    fileList_->selectWhere([&matcher](const std::string& name) { return matcher.matches(name); });
}

void Tmainform::refreshClick() {
    fileList_->reread();
}

void Tmainform::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void Tmainform::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            continue;
        std::string path = localPathBytes(url);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            paths.push_back(std::move(path));
    }
    if (paths.empty() || job_ != nullptr)
        return;
    event->acceptProposedAction();
    guarded(this, [&] { showFiles(paths); });
}

void Tmainform::showFiles(const std::vector<std::string>& paths) {
    if (paths.empty())
        return;
    // Files dropped together from a file manager come from one directory; the first decides.
    const std::string dir = directoryOf(paths.front());
    std::vector<std::string> names;
    std::size_t elsewhere = 0;
    for (const std::string& path : paths) {
        if (directoryOf(path) == dir)
            names.emplace_back(fileNameOf(path));
        else
            ++elsewhere;
    }
    if (!isUsableDirectory(dir))
        throw UserError(Tmainform::tr("Каталог %1 недоступен.").arg(pathText(dir)));
    const QString shown = pathText(dir);
    setDriveFor(shown);
    {
        const QSignalBlocker blocker(tree_);
        tree_->setDirectory(shown);
    }
    ui_->filetype->setCurrentIndex(0); // the files must not be hidden by the filter
    selectdirChange();
    fileList_->selectNames(names);
    ui_->listfiles->setFocus();
    if (elsewhere > 0)
        statusBar()->showMessage(
            Tmainform::tr("Показаны файлы из каталога %1; файлы из других каталогов (%2) "
                          "не выбраны.")
                .arg(shown)
                .arg(elsewhere));
}

} // namespace dresk
