#pragma once

#include <functional>
#include <string>
#include <vector>

class QListView;

namespace dresk {

class FileListModel;

// The file list: the files of one directory (hidden ones too) that the mask admits, in the
// order the listing gives; several may be selected, one has the focus. Names and paths are
// the file system's bytes.
class FileList {
public:
    explicit FileList(QListView* view);

    // Reads dir; throws a UserError with the system's reason when it cannot be read, and
    // then keeps showing what it showed.
    void setDirectory(const std::string& dir);
    const std::string& directory() const { return directory_; }

    // Masks such as "*.zip;*.rar", matched without regard to case.
    void setMask(const std::string& mask);
    const std::string& mask() const { return mask_; }

    // Reads the directory again, keeping the selection and the focus on the files still
    // there.
    void reread();

    int count() const;
    const std::string& entry(int row) const;
    bool isSelected(int row) const;
    int selectedCount() const;

    // The directory joined with the focused entry's name when that entry is selected,
    // else empty.
    std::string currentFilePath() const;
    // The focused entry's name, selected or not; empty when none has the focus.
    std::string currentName() const;

    void selectWhere(const std::function<bool(const std::string& name)>& wanted);
    // Selects exactly the entries named, and gives the focus to the first of them.
    void selectNames(const std::vector<std::string>& names);

private:
    void load(const std::string& dir, const std::vector<std::string>& keepSelected,
              const std::string& keepCurrent);
    QListView* view_;
    FileListModel* model_;
    std::string directory_;
    std::string mask_ = "*.*";
};

} // namespace dresk
