#include "ui/browser/FileListModel.h"

#include "ui/common/PathBytes.h"

#include <QByteArray>

namespace dresk {

void FileListModel::setNames(std::vector<std::string> names) {
    beginResetModel();
    names_ = std::move(names);
    endResetModel();
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const std::string& bytes = name(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return pathText(bytes);
    case kNameBytesRole:
        return QByteArray::fromStdString(bytes);
    default:
        return {};
    }
}

} // namespace dresk
