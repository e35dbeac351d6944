#include "ui/browser/DirectoryTree.h"

#include "base/Platform.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

namespace dresk {

namespace {

// The tree shows folders with the style's folder icon. The toolkit's own provider works out
// each entry's type from its contents, which reads files: in /proc or on a slow network
// share that can block the window for good.
// The icons are made once: the style decodes its images anew for every icon it hands out, and
// the model asks for one per entry each time a watched directory changes, on the window's
// thread (a busy /tmp held the window up for tens of milliseconds several times a second).
class FolderIconProvider : public QAbstractFileIconProvider {
public:
    FolderIconProvider()
        : folder_(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
          file_(QApplication::style()->standardIcon(QStyle::SP_FileIcon)) {}

    QIcon icon(IconType type) const override {
        return type == Folder || type == Drive ? folder_ : file_;
    }
    QIcon icon(const QFileInfo& info) const override { return info.isDir() ? folder_ : file_; }
    QString type(const QFileInfo& info) const override {
        return info.isDir() ? QStringLiteral("Folder") : QStringLiteral("File");
    }

private:
    const QIcon folder_;
    const QIcon file_;
};

} // namespace

DirectoryTree::DirectoryTree(QTreeView* view) : QObject(view), view_(view) {
    view_->setHeaderHidden(true);
    view_->installEventFilter(this);

    // Directories are read in the background and their rows come in bit by bit; until the
    // user takes over, each batch is a chance to open the way to the shown directory.
    revealTimer_.setSingleShot(true);
    revealTimer_.setInterval(0);
    connect(&revealTimer_, &QTimer::timeout, this, &DirectoryTree::reveal);
}

void DirectoryTree::fill() {
    if (model_ != nullptr)
        return;
    icons_ = std::make_unique<FolderIconProvider>();
    model_ = new QFileSystemModel(this);
    model_->setIconProvider(icons_.get());
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
    // Watched from the top: the system root, or on Windows the computer with its drives.
    model_->setRootPath(platform::kWindows ? QString() : QStringLiteral("/"));
    // Directories appear and vanish while dresk runs (other programs make and remove them),
    // and the view then moves its current row by itself. Such a move is no user's choice of
    // directory. These connections come before the view's own, so they see the change
    // begin before the view reacts to it.
    auto changing = [this] { modelChanging_ = true; };
    auto changed = [this] { modelChanging_ = false; };
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, changing);
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, changing);
    connect(model_, &QAbstractItemModel::rowsAboutToBeMoved, this, changing);
    connect(model_, &QAbstractItemModel::layoutAboutToBeChanged, this, changing);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, changing);
    view_->setModel(model_);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model_, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model_, &QAbstractItemModel::rowsMoved, this, changed);
    connect(model_, &QAbstractItemModel::layoutChanged, this, changed);
    connect(model_, &QAbstractItemModel::modelReset, this, changed);
    for (int column = 1; column < model_->columnCount(); ++column)
        view_->hideColumn(column);

    auto again = [this] {
        if (revealing_)
            revealTimer_.start();
    };
    connect(model_, &QFileSystemModel::directoryLoaded, this, again);
    connect(model_, &QAbstractItemModel::rowsInserted, this, again);
    connect(model_, &QAbstractItemModel::layoutChanged, this, again);

    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (settingCurrent_ || !current.isValid())
                    return;
                if (modelChanging_) {
                    revealTimer_.start(); // the shown directory is brought back
                    return;
                }
                const QString path = model_->filePath(current);
                // Rows of the model that come in late can move the view's current row to one
                // outside the volume shown, which no user chose: the shown directory stays.
                if (drive_ != QLatin1String("/") && path != drive_ &&
                    !path.startsWith(
                        drive_.endsWith(QLatin1Char('/')) ? drive_ : drive_ + QLatin1Char('/'))) {
                    revealTimer_.start();
                    return;
                }
                revealing_ = false;
                if (path != directory_) {
                    directory_ = path;
                    emit directoryChanged();
                }
            });

    applyDrive();
    if (revealing_)
        reveal();
}

// The model is a child of this object and goes after the provider it uses: let it go first.
DirectoryTree::~DirectoryTree() {
    delete model_;
}

bool DirectoryTree::eventFilter(QObject* watched, QEvent* event) {
    // A view scrolls only once it has its size.
    if (watched == view_ && event->type() == QEvent::Show && revealing_)
        revealTimer_.start();
    return QObject::eventFilter(watched, event);
}

void DirectoryTree::setDrive(const QString& root) {
    drive_ = root;
    applyDrive();
}

void DirectoryTree::applyDrive() {
    if (model_ == nullptr)
        return;
    // The system root is shown as the top of the tree; another volume shows its folders.
    view_->setRootIndex(drive_ == QLatin1String("/") ? QModelIndex() : model_->index(drive_));
}

bool DirectoryTree::setDirectory(const QString& dir) {
    const QString clean = QDir::cleanPath(dir);
    if (!QFileInfo(clean).isDir())
        return false;
    const bool changed = clean != directory_;
    directory_ = clean;
    revealing_ = true;
    reveal();
    if (changed)
        emit directoryChanged();
    return true;
}

void DirectoryTree::reveal() {
    if (model_ == nullptr)
        return; // done when the model comes
    // Open every directory on the way down, select the shown one and bring it into view.
    for (QString way = directory_; way != drive_ && way.size() > 1;) {
        way = way.left(std::max<qsizetype>(1, way.lastIndexOf(QLatin1Char('/'))));
        view_->expand(model_->index(way));
    }
    const QModelIndex index = model_->index(directory_);
    settingCurrent_ = true;
    view_->setCurrentIndex(index);
    settingCurrent_ = false;
    view_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

} // namespace dresk
