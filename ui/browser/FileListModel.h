#pragma once

#include <QAbstractListModel>
#include <string>
#include <vector>

namespace dresk {

// The files of the shown directory as the list displays them. Each row keeps the name's
// bytes as the file system gave them; the text shown is decoded from them for display only,
// so a name that is not valid in the locale's code set is still sent, deleted and selected
// again by its own bytes.
class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kNameBytesRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    void setNames(std::vector<std::string> names);
    const std::vector<std::string>& names() const { return names_; }
    const std::string& name(int row) const { return names_[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<std::string> names_;
};

} // namespace dresk
