#include "ui/Main_unit.h"

#include "catalogue/EchoList.h"
#include "hatch/SendWorkflow.h"
#include "settings/SettingsFile.h"
#include "ui/About.h"
#include "ui/DirectoryTree.h"
#include "ui/EchoSelector.h"
#include "ui/FileBrowser.h"
#include "ui/Messages.h"
#include "ui/Options.h"
#include "ui/PathBytes.h"
#include "ui/SendProgress.h"
#include "ui/Volumes.h"
#include "ui_Main_unit.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <cstring>
#include <unistd.h>

namespace dresk {

namespace {

std::string currentDirectoryBytes() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return pathBytes(QDir::currentPath());
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

const char* const kMasks[] = {"*.*", "*.gif;*.jpg;*.png", "*.zip;*.rar"};

// Why a file was not sent, in a sentence for the user.
QString failureReason(const FileResult& file) {
    if (!file.ran)
        return QStringLiteral("не отправлен: отправка прервана");
    const RunResult& run = file.run;
    if (!run.started)
        return QStringLiteral("kelto не запустился: %1")
            .arg(QString::fromLocal8Bit(std::strerror(run.startError)));
    if (!run.exited)
        return QStringLiteral("kelto прерван сигналом %1 (%2)")
            .arg(run.signal)
            .arg(QString::fromLocal8Bit(strsignal(run.signal)));
    return QStringLiteral("kelto завершился с кодом %1").arg(run.exitStatus);
}

} // namespace

Tmainform::Tmainform(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::Tmainform>()),
      pages_(CodePages::create({}, {})) {
    ui_->setupUi(this);
    setAcceptDrops(true);
    tree_ = new DirectoryTree(ui_->selectdir);
    fileList_ = std::make_unique<FileList>(ui_->listfiles);
    volumes_ = volumeRoots();
    ui_->selectdrive->addItems(volumes_);
    enableEchoTypeAhead(ui_->fileecho);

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

    connectHandlers();
    guarded(this, [this] {
        // Like any file browser, the tree starts in the directory the program was started in.
        const QString start = QDir::currentPath();
        setDriveFor(start);
        tree_->setDirectory(start);
    });
    guarded(this, [this] { FormCreate(); });
}

Tmainform::~Tmainform() = default;

void Tmainform::setDialogs(Toptionsform* options, Taboutform* about) {
    optionsform_ = options;
    aboutform_ = about;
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
    connect(ui_->listfiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        popup_->popup(ui_->listfiles->viewport()->mapToGlobal(at));
    });
}

void Tmainform::FormCreate() {
    const std::string startDirectory = currentDirectoryBytes();
    const StartupRead read = readStartupSettings(startDirectory);
    settings_ = read.settings;

    std::vector<std::string> unknown;
    pages_ = CodePages::create(settings_.ansiCodePage, settings_.oemCodePage, &unknown);
    if (!unknown.empty()) {
        QStringList names;
        for (const std::string& entry : unknown)
            names << QString::fromStdString(entry);
        const QString text = QStringLiteral("В dresk.ini, раздел [codepages], указана неизвестная "
                                            "кодовая страница: %1. Используется кодировка "
                                            "системы (%2).")
                                 .arg(names.join(QStringLiteral(", ")),
                                      QString::fromStdString(CodePages::localeCodeSet()));
        // Told once the window is up, not in the middle of its construction.
        QTimer::singleShot(0, this, [this, text] { showMessage(this, text); });
    }

    if (!read.rememberedDirectory.empty()) {
        QString dir = pathText(read.rememberedDirectory);
        const QFileInfo remembered(dir);
        if (!remembered.exists() && !remembered.isSymLink()) {
            // A directory removed since the last run gives way to its nearest existing parent.
            const QString parent = nearestExistingDirectory(dir);
            statusBar()->showMessage(QStringLiteral("Каталог %1 больше не существует.").arg(dir));
            dir = parent.isEmpty() ? QStringLiteral("/") : parent;
        }
        setDriveFor(dir);
        tree_->setDirectory(dir);
    }

    ui_->filetype->setCurrentIndex(0);
    ui_->fileecho->clear();

    if (!settings_.configPath.empty() && !settings_.processorPath.empty()) {
        const EchoList list = EchoList::load(settings_.configPath, pathBytes(shownDirectory()));
        fillEchoSelector(ui_->fileecho, list, QByteArray::fromStdString(settings_.preferredEcho),
                         pages_);
        if (!list.problems().empty()) {
            QStringList notes;
            for (const LoadProblem& problem : list.problems())
                notes << QStringLiteral("%1 (%2)").arg(
                    pathText(problem.path), QString::fromLocal8Bit(std::strerror(problem.error)));
            statusBar()->showMessage(
                QStringLiteral("Не удалось прочитать конфигурацию: %1").arg(notes.join("; ")));
        }
    }
}

void Tmainform::FormClose() {
    SettingsFile::inDirectory(settings_.startDirectory)
        .write("path", "last", pathBytes(shownDirectory()));
}

void Tmainform::closeEvent(QCloseEvent* event) {
    // A refused write is shown, but never keeps the program from being quit.
    guarded(this, [this] { FormClose(); });
    event->accept();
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
    try {
        fileList_->setDirectory(dir);
    } catch (...) {
        // The tree goes back to the directory the list still shows: a directory that cannot
        // be read must not become the one remembered on closing, or every start would fail.
        const QString listed = fileList_->directory();
        if (!listed.isEmpty() && listed != dir) {
            const QSignalBlocker blocker(tree_);
            tree_->setDirectory(listed);
        }
        throw;
    }
    lastOnDrive_.insert(tree_->drive(), dir);
}

void Tmainform::filetypeChange() {
    const int index = ui_->filetype->currentIndex();
    if (index >= 0 && index < int(std::size(kMasks)))
        fileList_->setMask(QString::fromLatin1(kMasks[index]));
}

std::string Tmainform::currentEchoBytes() const {
    return echoBytes(ui_->fileecho, selectedEchoIndex(ui_->fileecho)).toStdString();
}

void Tmainform::use_by_defaultClick() {
    const int index = selectedEchoIndex(ui_->fileecho);
    const QString text = index >= 0 ? ui_->fileecho->itemText(index) : QString();
    SettingsFile::inDirectory(settings_.startDirectory)
        .write("options", "pref_fecho", currentEchoBytes());
    showMessage(this, QStringLiteral("Файлэха ") + text +
                          QStringLiteral(" назначена используемой по умолчанию."));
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

void Tmainform::callhelpClick() {
    // Joined by QDir: started from "/", a plain "/" + name would give "//dresk.chm", which a
    // file URL reads as a host name.
    const QString helpPath =
        QDir(pathText(settings_.startDirectory)).filePath(QStringLiteral("dresk.chm"));
    if (!QFileInfo(helpPath).isFile()) {
        statusBar()->showMessage(QStringLiteral("Файл справки %1 не найден.").arg(helpPath));
        return;
    }
    if (helpOpener_(helpPath))
        statusBar()->clearMessage(); // an earlier note that help could not be opened is over
    else
        statusBar()->showMessage(
            QStringLiteral("Не удалось открыть файл справки %1: нет программы для его просмотра.")
                .arg(helpPath));
}

void Tmainform::hatchClick() {
    SendRequest request;
    request.processorPath = settings_.processorPath;
    request.configPath = settings_.configPath;
    request.preferredEcho = settings_.preferredEcho;
    request.currentFile = pathBytes(fileList_->currentFilePath());
    request.selectedCount = fileList_->selectedCount();
    for (int row = 0; row < fileList_->count(); ++row)
        request.entries.push_back({pathBytes(fileList_->entry(row)), fileList_->isSelected(row)});
    request.listDirectory = pathBytes(fileList_->directory());
    request.echoIndex = selectedEchoIndex(ui_->fileecho);
    request.echoName = currentEchoBytes();
    request.deleteAfterSend = ui_->rmaftersend->isChecked();
    request.keepEchoSettings = ui_->optsave->isChecked();
    request.workingDirectory = pathBytes(shownDirectory());

    const SendDecision decision = decide(request);
    switch (decision) {
    case SendDecision::NotConfigured:
        showMessage(this,
                    QStringLiteral("Вы должны сначала сконфигурировать утилиту! Укажите пути!"));
        return;
    case SendDecision::NoEcho:
        showMessage(this, QStringLiteral("Укажите файлэху, в которую посылается файл!"));
        return;
    case SendDecision::NoFile:
        showMessage(this, QStringLiteral("Укажите файл, который посылается!"));
        return;
    case SendDecision::SingleFile:
    case SendDecision::MultiFile:
        break;
    }

    const std::optional<std::string> description =
        pages_.utf8ToAnsi(ui_->descr->text().toStdString());
    if (!description) {
        showMessage(this, QStringLiteral("В описании есть символы, которых нет в кодовой "
                                         "странице %1. Файл не отправлен.")
                              .arg(QString::fromStdString(pages_.ansiName())));
        return;
    }
    request.description = *description;

    const QString echo = ui_->fileecho->itemText(request.echoIndex);
    const HatchComposer composer(settings_.processorPath, settings_.configPath, pages_);
    SendResult result;
    try {
        SendProgress progress(this);
        result = performSend(request, decision, composer, progress);
    } catch (const UnrepresentablePath& refused) {
        showMessage(
            this, QStringLiteral("Путь к файлу %1 нельзя передать kelto: в кодовой "
                                 "странице %2 нет некоторых его символов. Ничего не "
                                 "отправлено.")
                      .arg(pathText(refused.filePath()), QString::fromStdString(pages_.oemName())));
        return;
    }

    if (result.resetEchoAndDescription) {
        selectPreferredEcho(ui_->fileecho, QByteArray::fromStdString(settings_.preferredEcho),
                            pages_);
        ui_->descr->clear();
    }
    if (result.uncheckDelete)
        ui_->rmaftersend->setChecked(false);
    if (result.rereadList)
        fileList_->reread();

    QString status = QStringLiteral("Отправлено файлов в файлэху %1: %2 из %3.")
                         .arg(echo)
                         .arg(result.sentCount())
                         .arg(result.files.size());
    if (result.deletedCount() > 0)
        status += QStringLiteral(" Удалено: %1.").arg(result.deletedCount());
    if (result.deleteFailures() > 0)
        status += QStringLiteral(" Не удалось удалить: %1.").arg(result.deleteFailures());
    statusBar()->showMessage(status);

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
        showMessage(this, QStringLiteral("Не все файлы отправлены в файлэху %1. Неотправленные "
                                         "файлы не удалены:\n\n%2")
                              .arg(echo, lines.join(QStringLiteral("\n\n"))));
    }
}

void Tmainform::selectbytypeClick() {
    const QModelIndex current = ui_->listfiles->currentIndex();
    if (!current.isValid())
        return;
    const QString suffix = QFileInfo(current.data().toString()).suffix();
    fileList_->selectWhere([&suffix](const QString& name) {
        return QFileInfo(name).suffix().compare(suffix, Qt::CaseInsensitive) == 0;
    });
}

void Tmainform::selectbymaskClick() {
    bool ok = false;
    const QString mask = QInputDialog::getText(
        this, applicationTitle(), QStringLiteral("Маска файлов (например, *.zip;*.rar):"),
        QLineEdit::Normal, lastMask_, &ok);
    if (!ok)
        return;
    lastMask_ = mask;
    const MaskMatcher matcher(mask);
    fileList_->selectWhere([&matcher](const QString& name) { return matcher.matches(name); });
}

void Tmainform::refreshClick() {
    fileList_->reread();
}

void Tmainform::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void Tmainform::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            paths << url.toLocalFile();
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    guarded(this, [&] { showFiles(paths); });
}

void Tmainform::showFiles(const QStringList& paths) {
    // Files dropped together from a file manager come from one directory; the first decides.
    const QString dir = QFileInfo(paths.first()).absolutePath();
    QStringList names;
    for (const QString& path : paths)
        if (QFileInfo(path).absolutePath() == dir)
            names << QFileInfo(path).fileName();
    setDriveFor(dir);
    {
        const QSignalBlocker blocker(tree_);
        tree_->setDirectory(dir);
    }
    ui_->filetype->setCurrentIndex(0); // the dropped files must not be hidden by the filter
    selectdirChange();
    fileList_->selectNames(names);
    ui_->listfiles->setFocus();
}

} // namespace dresk
