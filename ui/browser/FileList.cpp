#include "ui/browser/FileList.h"

#include "base/Paths.h"
#include "browse/DirectoryListing.h"
#include "ui/browser/FileListModel.h"
#include "ui/common/PathBytes.h"
#include "ui/common/WorkerResult.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QItemSelectionModel>
#include <QListView>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <utility>

namespace dresk {

struct FileList::Listing {
    std::string directory;
    std::vector<std::string> names;
    int error = 0; // errno of a directory that could not be read
};

FileList::Listing FileList::list(const std::string& dir, const std::string& mask) {
    Listing listing;
    listing.directory = dir;
    try {
        listing.names = listDirectory(dir, FileMask(mask));
    } catch (const ListingError& error) {
        listing.error = error.error();
    }
    return listing;
}

FileList::FileList(QListView* view) : QObject(view), view_(view), model_(new FileListModel(view)) {
    view_->setModel(model_);
    view_->setUniformItemSizes(true);
    pool_.setMaxThreadCount(2);
}

FileList::~FileList() = default;

void FileList::setDirectory(const std::string& dir) {
    load(dir, {}, {});
}

void FileList::setMask(const std::string& mask) {
    mask_ = mask;
    if (!requested_.empty())
        load(requested_, {}, {});
}

void FileList::reread() {
    std::vector<std::string> selected;
    for (int row = 0; row < count(); ++row)
        if (isSelected(row))
            selected.push_back(entry(row));
    load(requested_, std::move(selected), currentName());
}

void FileList::load(const std::string& dir, std::vector<std::string> keepSelected,
                    std::string keepCurrent) {
    const unsigned generation = ++generation_;
    requested_ = dir;
    using Result = WorkerResult<Listing>;
    auto* watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcher<Result>::finished, this,
            [this, watcher, generation, dir, keepSelected = std::move(keepSelected),
             keepCurrent = std::move(keepCurrent)] {
                watcher->deleteLater();
                // A listing overtaken by a newer one is dropped.
                if (generation != generation_)
                    return;
                settled_ = generation;
                // Taken, not copied: a copy of a hundred thousand names costs the window's
                // thread tens of milliseconds.
                Result result = watcher->future().takeResult();
                if (!result.ok() || result.value->error != 0) {
                    pendingSelect_ = false;
                    const QString dirText = pathText(result.ok() ? result.value->directory : dir);
                    requested_ = directory_; // the list goes on with what it shows
                    emit failed(QCoreApplication::translate("dresk::FileList",
                                                            "Не удаётся прочитать каталог %1: %2")
                                    .arg(dirText, result.ok()
                                                      ? QString::fromLocal8Bit(
                                                            std::strerror(result.value->error))
                                                      : result.error));
                    return;
                }
                apply(std::move(*result.value), keepSelected, keepCurrent);
                emit loaded();
            });
    watcher->setFuture(runOnWorker(&pool_, [dir, mask = mask_] { return list(dir, mask); }));
}

void FileList::apply(Listing&& listing, const std::vector<std::string>& keepSelected,
                     const std::string& keepCurrent) {
    directory_ = std::move(listing.directory);
    model_->setNames(std::move(listing.names));
    if (pendingSelect_) {
        pendingSelect_ = false;
        selectNames(pendingNames_);
        return;
    }
    if (keepSelected.empty() && keepCurrent.empty())
        return;
    const std::unordered_set<std::string> wanted(keepSelected.begin(), keepSelected.end());
    QItemSelection selection;
    for (int row = 0; row < count(); ++row) {
        const QModelIndex index = model_->index(row);
        if (entry(row) == keepCurrent)
            view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        if (wanted.count(entry(row)) != 0)
            selection.select(index, index);
    }
    view_->selectionModel()->select(selection, QItemSelectionModel::Select);
}

int FileList::count() const {
    return model_->rowCount();
}

const std::string& FileList::entry(int row) const {
    return model_->name(row);
}

bool FileList::isSelected(int row) const {
    return view_->selectionModel()->isSelected(model_->index(row));
}

int FileList::selectedCount() const {
    return static_cast<int>(view_->selectionModel()->selectedRows().size());
}

std::string FileList::currentName() const {
    const QModelIndex current = view_->currentIndex();
    return current.isValid() ? entry(current.row()) : std::string();
}

std::string FileList::currentFilePath() const {
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid() || !view_->selectionModel()->isSelected(current))
        return {};
    return joinPath(directory_, entry(current.row()));
}

void FileList::selectWhere(const std::function<bool(const std::string&)>& wanted) {
    QItemSelection chosen;
    for (int row = 0; row < count(); ++row)
        if (wanted(entry(row)))
            chosen.select(model_->index(row), model_->index(row));
    view_->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
}

void FileList::selectNames(const std::vector<std::string>& names) {
    if (isLoading()) {
        pendingNames_ = names;
        pendingSelect_ = true;
        return;
    }
    const std::unordered_set<std::string> wanted(names.begin(), names.end());
    selectWhere([&wanted](const std::string& name) { return wanted.count(name) != 0; });
    for (int row = 0; row < count(); ++row)
        if (wanted.count(entry(row)) != 0) {
            view_->selectionModel()->setCurrentIndex(model_->index(row),
                                                     QItemSelectionModel::NoUpdate);
            break;
        }
}

} // namespace dresk
