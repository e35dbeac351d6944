#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QAbstractFileIconProvider;
class QFileSystemModel;
class QTreeView;

namespace dresk {

// The directory tree: shows the directories of one volume and the directory chosen in it.
class DirectoryTree : public QObject {
    Q_OBJECT
public:
    explicit DirectoryTree(QTreeView* view);
    ~DirectoryTree() override;

    void setDrive(const QString& root);
    QString drive() const { return drive_; }

    // Shows and selects dir; reports directoryChanged when it differs from the shown one.
    // False, changing nothing, when dir is no directory.
    [[nodiscard]] bool setDirectory(const QString& dir);
    QString directory() const { return directory_; }

    // Gives the tree its model, once: until then it shows nothing, and the directory set is
    // shown when it comes. The window calls it after its first paint, since the model (a
    // file system watcher, icons looked up in the theme) would hold that paint up.
    void fill();
    bool isReady() const { return model_ != nullptr; }

signals:
    void directoryChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reveal();
    void applyDrive();
    QTreeView* view_;
    std::unique_ptr<QAbstractFileIconProvider> icons_;
    QFileSystemModel* model_ = nullptr;
    QString drive_;
    QString directory_;
    bool settingCurrent_ = false;
    bool modelChanging_ = false; // the model is inserting, removing or reordering rows
    bool revealing_ = false;
    QTimer revealTimer_;
};

} // namespace dresk
