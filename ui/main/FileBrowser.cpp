#include "ui/main/FileBrowser.h"

#include "base/FileSystem.h"
#include "base/Paths.h"
#include "browse/FileMask.h"
#include "text/CodePages.h"
#include "ui/browser/DirectoryTree.h"
#include "ui/browser/FileList.h"
#include "ui/common/Messages.h"
#include "ui/common/PathBytes.h"
#include "ui/main/DriveSelector.h"
#include "ui/main/StatusNotes.h"

#include <QComboBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QListView>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <iterator>

namespace dresk {

namespace {

constexpr int kSlowListingMs = 300;

const char* const kMasks[] = {"*.*", "*.gif;*.jpg;*.png", "*.zip;*.rar"};

bool isDirectory(const std::string& path) {
    const std::optional<FileStatus> status = fileStatus(path);
    return status && status->kind == FileKind::Directory;
}

// A directory the windows can show and use: it exists, and its name survives being decoded
// for display, so that the path taken back from the tree is this very directory.
bool isUsableDirectory(const std::string& path) {
    return isDirectory(path) && pathBytes(pathText(path)) == path;
}

} // namespace

FileBrowser::FileBrowser(Widgets widgets, StatusNotes& notes, QWidget* window)
    : QObject(window), notes_(notes), window_(window), filter_(widgets.filter),
      tree_(new DirectoryTree(widgets.tree)), list_(new FileList(widgets.list)),
      drives_(new DriveSelector(widgets.drive, tree_, this)) {
    connect(list_, &FileList::loaded, this, &FileBrowser::listLoaded);
    connect(list_, &FileList::failed, this, &FileBrowser::listFailed);
    connect(drives_, &DriveSelector::chosenByUser, this, &FileBrowser::selectdriveChange);
    connect(tree_, &DirectoryTree::directoryChanged, this, &FileBrowser::selectdirChange);
    connect(filter_, &QComboBox::currentIndexChanged, this, &FileBrowser::filetypeChange);
}

FileBrowser::~FileBrowser() = default;

QString FileBrowser::shownDirectory() const {
    return tree_->directory();
}

std::string FileBrowser::directoryToRemember() const {
    return list_->directory().empty() ? nativePathBytes(shownDirectory()) : list_->directory();
}

bool FileBrowser::isLoading() const {
    return listingDue_ || list_->isLoading() || !tree_->isReady();
}

void FileBrowser::holdListings() {
    holding_ = true;
}

void FileBrowser::listingsMayStart() {
    holding_ = false;
    if (listingDue_) {
        listingDue_ = false;
        selectdirChange();
    }
}

void FileBrowser::startIn(const QString& dir) {
    drives_->showVolumeOf(dir);
    (void)tree_->setDirectory(dir); // like any file browser, the tree starts where we were
}

void FileBrowser::restore(const std::string& remembered) {
    // A directory removed since the last run, or a "last" that is no usable directory (a
    // file, a dangling link, a name the windows cannot show), gives way to its nearest
    // existing parent; the rest of the start-up goes on.
    std::string dir = remembered;
    if (!isUsableDirectory(dir)) {
        const QString text = pathText(remembered);
        notes_.startupNote(isDirectory(dir) || !QFileInfo(text).exists()
                               ? tr("Каталог %1 больше не существует.").arg(text)
                               : tr("%1 — не каталог.").arg(text));
        // Up to the root at most: "/", or on Windows the drive's.
        do
            dir = directoryOf(dir);
        while (!isUsableDirectory(dir) && directoryOf(dir) != dir);
    }
    const QString shown = pathText(dir);
    drives_->showVolumeOf(shown);
    // Should the list fail to read it, that is one of the start-up's notes, not a message.
    restoring_ = true;
    (void)tree_->setDirectory(shown);
}

void FileBrowser::fillTree() {
    tree_->fill();
}

void FileBrowser::selectdriveChange() {
    const QString root = drives_->chosen();
    tree_->setDrive(root);
    {
        const QSignalBlocker blocker(tree_);
        (void)tree_->setDirectory(drives_->directoryOn(root));
    }
    selectdirChange();
}

void FileBrowser::selectdirChange() {
    if (holding_) {
        listingDue_ = true;
        return;
    }
    const QString dir = shownDirectory();
    const std::string bytes = nativePathBytes(dir);
    // The tree decodes names to show them; a name that does not survive that would give
    // another path, or none, for the runs, the deletions and the remembered directory.
    if (!isUsableDirectory(bytes)) {
        listFailed(tr("Имя каталога %1 записано не в кодовой странице системы (%2), "
                      "и dresk не может его открыть. Переименуйте каталог.")
                       .arg(dir, QString::fromStdString(CodePages::localeCodeSet())));
        return;
    }
    list_->setDirectory(bytes);
    QTimer::singleShot(kSlowListingMs, this, &FileBrowser::noteSlowListing);
    drives_->remember(dir);
}

void FileBrowser::filetypeChange() {
    const int index = filter_->currentIndex();
    if (index >= 0 && index < int(std::size(kMasks)))
        list_->setMask(kMasks[index]);
}

void FileBrowser::listLoaded() {
    restoring_ = false;
    notes_.readingOver();
}

void FileBrowser::noteSlowListing() {
    if (list_->isLoading())
        notes_.readingNote(tr("Читается каталог %1…").arg(shownDirectory()));
}

void FileBrowser::listFailed(const QString& message) {
    notes_.readingOver();
    // The tree goes back to the directory the list still shows: a directory that cannot be
    // read must not become the one remembered on closing, or every start would fail.
    const QString listed = pathText(list_->directory());
    if (!list_->directory().empty() && listed != shownDirectory()) {
        const QSignalBlocker blocker(tree_);
        (void)tree_->setDirectory(listed);
        drives_->showVolumeOf(listed);
    }
    if (restoring_) {
        restoring_ = false;
        notes_.startupNote(message);
        return;
    }
    showStandardError(window_, message);
}

QString FileBrowser::showFiles(const std::vector<std::string>& paths) {
    if (paths.empty())
        return {};
    // The files are to be selected in the listing started here, not in one started later.
    holding_ = false;
    listingDue_ = false;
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
    const QString shown = pathText(dir);
    if (!isUsableDirectory(dir))
        return tr("Каталог %1 недоступен.").arg(shown);
    drives_->showVolumeOf(shown);
    {
        const QSignalBlocker blocker(tree_);
        (void)tree_->setDirectory(shown);
    }
    filter_->setCurrentIndex(0); // the files must not be hidden by the filter
    selectdirChange();
    list_->selectNames(names);
    list_->view()->setFocus();
    if (elsewhere > 0)
        notes_.show(tr("Показаны файлы из каталога %1; файлы из других каталогов (%2) "
                       "не выбраны.")
                        .arg(shown)
                        .arg(elsewhere));
    return {};
}

void FileBrowser::onSelectByTypeTriggered() {
    const std::string current = list_->currentName();
    if (current.empty())
        return;
    const FileMask sameType = FileMask::sameTypeAs(current);
    list_->selectWhere([&sameType](const std::string& name) { return sameType.matches(name); });
}

void FileBrowser::onSelectByMaskTriggered() {
    // Asked in a window-modal box of its own; the mask is applied when it is given.
    auto* dialog = new QInputDialog(window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(applicationTitle());
    dialog->setLabelText(tr("Маска файлов (например, *.zip;*.rar):"));
    dialog->setTextValue(lastMask_);
    connect(dialog, &QInputDialog::textValueSelected, this, [this](const QString& mask) {
        lastMask_ = mask;
        // Names are bytes in the locale's code set; so is the mask.
        const FileMask matcher(pathBytes(mask));
        list_->selectWhere([&matcher](const std::string& name) { return matcher.matches(name); });
    });
    dialog->open();
}

void FileBrowser::onRefreshTriggered() {
    list_->reread();
}

} // namespace dresk
