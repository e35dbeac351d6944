#include "ui/FileBrowser.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QStringListModel>
#include <QTreeView>
#include <cerrno>
#include <cstring>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>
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

MaskMatcher::MaskMatcher(const QString& mask) {
    for (const QString& pattern : maskPatterns(mask)) {
        if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*")) {
            everything_ = true;
        } else if (pattern.startsWith(QLatin1String("*.")) &&
                   !pattern.mid(1).contains(QRegularExpression(QStringLiteral("[*?\\[]")))) {
            suffixes_ << pattern.mid(1);
        } else {
            patterns_ << QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                            QRegularExpression::CaseInsensitiveOption);
        }
    }
}

bool MaskMatcher::matches(const QString& name) const {
    if (everything_)
        return true;
    for (const QString& suffix : suffixes_)
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    for (const QRegularExpression& pattern : patterns_)
        if (pattern.match(name).hasMatch())
            return true;
    return false;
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

namespace {

// Every entry of dir that is not a directory (hidden ones too), sorted by name without
// regard to case. Throws with the system's reason when dir cannot be read.
QStringList listFiles(const QString& dir, const MaskMatcher& matcher) {
    const QByteArray encoded = QFile::encodeName(dir);
    DIR* handle = ::opendir(encoded.constData());
    if (handle == nullptr) {
        const int error = errno;
        throw std::runtime_error(QStringLiteral("Не удаётся прочитать каталог %1: %2")
                                     .arg(dir, QString::fromLocal8Bit(std::strerror(error)))
                                     .toUtf8()
                                     .toStdString());
    }
    struct Entry {
        QString key;
        QString name;
    };
    std::vector<Entry> entries;
    while (const dirent* entry = ::readdir(handle)) {
        bool directory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st {};
            directory = ::fstatat(::dirfd(handle), entry->d_name, &st, 0) == 0 &&
                        S_ISDIR(st.st_mode);
        }
        if (directory)
            continue;
        QString name = QFile::decodeName(entry->d_name);
        if (matcher.matches(name))
            entries.push_back({name.toCaseFolded(), std::move(name)});
    }
    ::closedir(handle);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : a.name < b.name;
    });
    QStringList names;
    names.reserve(static_cast<qsizetype>(entries.size()));
    for (Entry& entry : entries)
        names << std::move(entry.name);
    return names;
}

} // namespace

void FileList::load(const QString& dir, const QStringList& keepSelected,
                    const QString& keepCurrent) {
    QStringList names = listFiles(dir, MaskMatcher(mask_));
    directory_ = dir;
    model_->setStringList(names);

    if (keepSelected.isEmpty() && keepCurrent.isEmpty())
        return;
    const QSet<QString> wanted(keepSelected.begin(), keepSelected.end());
    QItemSelection selection;
    for (int row = 0; row < names.size(); ++row) {
        const QModelIndex index = model_->index(row);
        if (names[row] == keepCurrent)
            view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        if (wanted.contains(names[row]))
            selection.select(index, index);
    }
    view_->selectionModel()->select(selection, QItemSelectionModel::Select);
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
    const QSet<QString> wanted(names.begin(), names.end());
    selectWhere([&wanted](const QString& name) { return wanted.contains(name); });
    for (int row = 0; row < count(); ++row)
        if (names.contains(entry(row))) {
            view_->selectionModel()->setCurrentIndex(model_->index(row),
                                                     QItemSelectionModel::NoUpdate);
            break;
        }
}

} // namespace dresk
