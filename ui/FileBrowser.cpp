#include "ui/FileBrowser.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStringListModel>
#include <QTreeView>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <stdexcept>

namespace dresk {

QStringList volumeRoots() {
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        // Real file systems live on a device; proc, sysfs, cgroups and the like do not.
        if (!volume.device().startsWith("/dev/"))
            continue;
        const QString root = volume.rootPath();
        if (!roots.contains(root))
            roots << root;
    }
    return roots;
}

QString volumeOf(const QString& path, const QStringList& roots) {
    QString best = QStringLiteral("/");
    for (const QString& root : roots) {
        const bool holds =
            path == root || path.startsWith(root.endsWith('/') ? root : root + QLatin1Char('/'));
        if (holds && root.size() > best.size())
            best = root;
    }
    return best;
}

QString nearestExistingDirectory(const QString& path) {
    QString dir = QDir::cleanPath(path);
    while (!dir.isEmpty()) {
        if (QFileInfo(dir).isDir())
            return dir;
        if (dir == QLatin1String("/"))
            break;
        const qsizetype slash = dir.lastIndexOf('/');
        dir = slash <= 0 ? QStringLiteral("/") : dir.left(slash);
    }
    return {};
}

DirectoryTree::DirectoryTree(QTreeView* view) : QObject(view), view_(view) {
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
    model_->setRootPath(QStringLiteral("/"));
    view_->setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column)
        view_->hideColumn(column);
    view_->setHeaderHidden(true);
    // Directories are read in the background: once the ones on the way to the shown
    // directory are in, scroll to it again.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        if (directory_.startsWith(loaded))
            showCurrent();
    });
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (settingCurrent_ || !current.isValid())
                    return;
                const QString path = model_->filePath(current);
                if (path != directory_) {
                    directory_ = path;
                    emit directoryChanged();
                }
            });
}

void DirectoryTree::setDrive(const QString& root) {
    drive_ = root;
    // The system root is shown as the top of the tree; another volume shows its folders.
    view_->setRootIndex(root == QLatin1String("/") ? QModelIndex() : model_->index(root));
}

void DirectoryTree::setDirectory(const QString& dir) {
    const QString clean = QDir::cleanPath(dir);
    if (!QFileInfo(clean).isDir())
        throw std::runtime_error(
            QStringLiteral("Каталог %1 недоступен.").arg(clean).toUtf8().toStdString());
    const bool changed = clean != directory_;
    directory_ = clean;
    showCurrent();
    if (changed)
        emit directoryChanged();
}

void DirectoryTree::showCurrent() {
    const QModelIndex index = model_->index(directory_);
    settingCurrent_ = true;
    view_->setCurrentIndex(index);
    settingCurrent_ = false;
    view_->scrollTo(index);
}

FileList::FileList(QListView* view) : view_(view), model_(new QStringListModel(view)) {
    view_->setModel(model_);
}

QStringList maskPatterns(const QString& mask) {
    QStringList patterns;
    for (const QString& part : mask.split(QLatin1Char(';'))) {
        const QString p = part.trimmed();
        if (!p.isEmpty())
            patterns << p;
    }
    return patterns;
}

void FileList::setDirectory(const QString& dir) { load(dir, {}, {}); }

void FileList::setMask(const QString& mask) {
    mask_ = mask;
    if (!directory_.isEmpty())
        load(directory_, {}, {});
}

void FileList::reread() {
    QStringList selected;
    for (int row = 0; row < count(); ++row)
        if (isSelected(row))
            selected << entry(row);
    const QModelIndex current = view_->currentIndex();
    load(directory_, selected, current.isValid() ? current.data().toString() : QString());
}

void FileList::load(const QString& dir, const QStringList& keepSelected,
                    const QString& keepCurrent) {
    // QDir says nothing when a directory cannot be read; ask the system for the reason.
    const QByteArray encoded = QFile::encodeName(dir);
    DIR* handle = ::opendir(encoded.constData());
    if (handle == nullptr) {
        const int error = errno;
        throw std::runtime_error(QStringLiteral("Не удаётся прочитать каталог %1: %2")
                                     .arg(dir, QString::fromLocal8Bit(std::strerror(error)))
                                     .toUtf8()
                                     .toStdString());
    }
    ::closedir(handle);

    QDir reader(dir);
    reader.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    reader.setNameFilters(maskPatterns(mask_));
    reader.setSorting(QDir::Name | QDir::IgnoreCase);
    directory_ = dir;
    model_->setStringList(reader.entryList());

    auto* selection = view_->selectionModel();
    for (int row = 0; row < count(); ++row) {
        const QString name = entry(row);
        const QModelIndex index = model_->index(row);
        if (name == keepCurrent)
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        if (keepSelected.contains(name))
            selection->select(index, QItemSelectionModel::Select);
    }
}

int FileList::count() const { return model_->rowCount(); }

QString FileList::entry(int row) const { return model_->index(row).data().toString(); }

bool FileList::isSelected(int row) const {
    return view_->selectionModel()->isSelected(model_->index(row));
}

int FileList::selectedCount() const {
    return static_cast<int>(view_->selectionModel()->selectedIndexes().size());
}

QString FileList::currentFilePath() const {
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid() || !view_->selectionModel()->isSelected(current))
        return {};
    const QString name = current.data().toString();
    return directory_.endsWith(QLatin1Char('/')) ? directory_ + name
                                                 : directory_ + QLatin1Char('/') + name;
}

void FileList::selectWhere(const std::function<bool(const QString&)>& wanted) {
    QItemSelection chosen;
    for (int row = 0; row < count(); ++row)
        if (wanted(entry(row)))
            chosen.select(model_->index(row), model_->index(row));
    view_->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
}

void FileList::selectNames(const QStringList& names) {
    selectWhere([&names](const QString& name) { return names.contains(name); });
    for (int row = 0; row < count(); ++row)
        if (names.contains(entry(row))) {
            view_->selectionModel()->setCurrentIndex(model_->index(row),
                                                     QItemSelectionModel::NoUpdate);
            break;
        }
}

} // namespace dresk
