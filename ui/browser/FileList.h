#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <string>
#include <vector>

class QListView;

namespace dresk {

class FileListModel;

// The file list: the files of one directory (hidden ones too) that the mask admits, in the
// order the listing gives; several may be selected, one has the focus. Names and paths are
// the file system's bytes.
//
// A directory is read on a worker thread, so that one of a hundred thousand files never
// holds the window up; until it is read, the list goes on showing what it showed.
class FileList : public QObject {
    Q_OBJECT
public:
    explicit FileList(QListView* view);
    ~FileList() override;

    // Starts reading dir; loaded() follows, or failed() with the system's reason, and then
    // the list keeps showing what it showed.
    void setDirectory(const std::string& dir);

    // The directory shown.
    const std::string& directory() const { return directory_; }
    QListView* view() const { return view_; }
    bool isLoading() const { return settled_ != generation_; }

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
    // Selects exactly the entries named, and gives the focus to the first of them; while a
    // directory is being read, once it is shown.
    void selectNames(const std::vector<std::string>& names);

signals:
    void loaded();
    void failed(const QString& message);

private:
    struct Listing;
    static Listing list(const std::string& dir, const std::string& mask);
    void load(const std::string& dir, std::vector<std::string> keepSelected,
              std::string keepCurrent);
    void apply(Listing&& listing, const std::vector<std::string>& keepSelected,
               const std::string& keepCurrent);

    QListView* view_;
    FileListModel* model_;
    // Listings have threads of their own: the toolkit's shared pool also serves the painting
    // of the window, which must never wait behind a directory of a million files.
    QThreadPool pool_;
    std::string directory_;
    std::string requested_; // of the newest listing asked for: what a new mask or a re-read
                            // must read, even before it is shown
    std::string mask_ = "*.*";
    unsigned generation_ = 0; // of the newest listing asked for
    unsigned settled_ = 0;    // of the newest listing whose result was taken
    std::vector<std::string> pendingNames_;
    bool pendingSelect_ = false;
};

} // namespace dresk
