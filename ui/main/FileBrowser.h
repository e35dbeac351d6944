#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

class QComboBox;
class QListView;
class QTreeView;
class QWidget;

namespace dresk {

class DirectoryTree;
class DriveSelector;
class FileList;
class StatusNotes;

// The file browser on the left of the main window: the drive, the directory tree, the file
// list and the file-type filter, kept in step. Directories are read beside the window; a
// directory that cannot be read is told in a message box, or among the start-up's notes
// while the remembered one is restored.
class FileBrowser : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QComboBox* drive;
        QTreeView* tree;
        QListView* list;
        QComboBox* filter;
    };
    FileBrowser(Widgets widgets, StatusNotes& notes, QWidget* window);
    ~FileBrowser() override;

    DirectoryTree& tree() { return *tree_; }
    FileList& list() { return *list_; }
    const FileList& list() const { return *list_; }
    // The directory the tree shows.
    QString shownDirectory() const;
    // The directory to remember at the end: the one the list shows, as bytes that name it
    // exactly.
    std::string directoryToRemember() const;
    bool isLoading() const;

    // The start: the directory the program was started in, then, when there is one, the
    // remembered directory or, when it is gone, its nearest usable parent.
    void startIn(const QString& dir);
    void restore(const std::string& remembered);
    // Gives the tree its model; see DirectoryTree::fill.
    void fillTree();
    // Until listingsMayStart, the directory shown is only noted, and read then: at start the
    // listing of a large directory would take the processor the window's first paint needs.
    // Showing files (showFiles) lets the listing start at once.
    void holdListings();
    void listingsMayStart();

    // Shows the directory of the first of these files (bytes, as the file system spells
    // them) and selects those of them that lie in it, as a drop from a file manager does.
    // An error for the user when that directory cannot be shown.
    QString showFiles(const std::vector<std::string>& paths);

public slots:
    // Handlers, named after their controls and events.
    void selectdriveChange();
    void selectdirChange();
    void filetypeChange();
    void onSelectByTypeTriggered();
    void onSelectByMaskTriggered();
    void onRefreshTriggered();

private slots:
    void listLoaded();
    void listFailed(const QString& message);
    void noteSlowListing();

private:
    StatusNotes& notes_;
    QWidget* window_;
    QComboBox* filter_;
    DirectoryTree* tree_;
    FileList* list_;
    DriveSelector* drives_;
    QString lastMask_ = QStringLiteral("*.zip;*.rar");
    bool restoring_ = false; // the remembered directory is being read
    bool holding_ = false;   // see holdListings
    bool listingDue_ = false;
};

} // namespace dresk
