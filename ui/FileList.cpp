#include "ui/FileList.h"

#include "browse/DirectoryListing.h"
#include "browse/FileNames.h"
#include "ui/FileListModel.h"
#include "ui/Messages.h"

#include <QCoreApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QListView>
#include <cstring>
#include <unordered_set>

namespace dresk {

FileList::FileList(QListView* view) : view_(view), model_(new FileListModel(view)) {
    view_->setModel(model_);
    view_->setUniformItemSizes(true);
}

void FileList::setDirectory(const std::string& dir) {
    load(dir, {}, {});
}

void FileList::setMask(const std::string& mask) {
    mask_ = mask;
    if (!directory_.empty())
        load(directory_, {}, {});
}

void FileList::reread() {
    std::vector<std::string> selected;
    for (int row = 0; row < count(); ++row)
        if (isSelected(row))
            selected.push_back(entry(row));
    load(directory_, selected, currentName());
}

void FileList::load(const std::string& dir, const std::vector<std::string>& keepSelected,
                    const std::string& keepCurrent) {
    std::vector<std::string> names;
    try {
        names = listDirectory(dir, FileMask(mask_));
    } catch (const ListingError& error) {
        throw UserError(
            QCoreApplication::translate("dresk::FileList", "Не удаётся прочитать каталог %1: %2")
                .arg(QFile::decodeName(QByteArray::fromStdString(error.path())),
                     QString::fromLocal8Bit(std::strerror(error.error()))));
    }
    directory_ = dir;
    model_->setNames(std::move(names));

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
