#pragma once

#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QAbstractFileIconProvider;
class QFileSystemModel;
class QListView;
class QStringListModel;
class QTreeView;

namespace dresk {

// Roots of the mounted volumes that hold real file systems, "/" first: what stands for
// the drives of the drive selector.
QStringList volumeRoots();

// The root among roots that holds path (the longest one that is a prefix of it).
QString volumeOf(const QString& path, const QStringList& roots);

// The nearest directory at or above path that exists; empty when none does.
QString nearestExistingDirectory(const QString& path);

// The directory tree: shows the directories of one volume and the directory chosen in it.
class DirectoryTree : public QObject {
    Q_OBJECT
public:
    explicit DirectoryTree(QTreeView* view);
    ~DirectoryTree() override;

    void setDrive(const QString& root);
    QString drive() const { return drive_; }

    // Shows and selects dir; reports directoryChanged when it differs from the shown one.
    void setDirectory(const QString& dir);
    QString directory() const { return directory_; }

signals:
    void directoryChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reveal();
    QTreeView* view_;
    std::unique_ptr<QAbstractFileIconProvider> icons_;
    QFileSystemModel* model_;
    QString drive_;
    QString directory_;
    bool settingCurrent_ = false;
    bool revealing_ = false;
    QTimer revealTimer_;
};

// The file list: the files of one directory (hidden ones too), matching a mask, sorted by
// name without regard to case; several may be selected, one has the focus.
class FileList {
public:
    explicit FileList(QListView* view);

    // Reads dir; throws with a clear message when it cannot be read.
    void setDirectory(const QString& dir);
    QString directory() const { return directory_; }

    // Masks such as "*.zip;*.rar", matched without regard to case.
    void setMask(const QString& mask);
    QString mask() const { return mask_; }

    // Reads the directory again, keeping the selection of the files still there.
    void reread();

    int count() const;
    QString entry(int row) const;
    bool isSelected(int row) const;
    int selectedCount() const;

    // The directory joined with the focused entry's name when that entry is selected,
    // else empty.
    QString currentFilePath() const;

    void selectWhere(const std::function<bool(const QString& name)>& wanted);
    void selectNames(const QStringList& names);

private:
    void load(const QString& dir, const QStringList& keepSelected, const QString& keepCurrent);
    QListView* view_;
    QStringListModel* model_;
    QString directory_;
    QString mask_ = QStringLiteral("*.*");
};

// Splits "*.zip;*.rar" into its patterns, dropping empty ones.
QStringList maskPatterns(const QString& mask);

// Matches file names against the patterns of a mask without regard to case. "*" and "*.*"
// match every name, as they always have for users of this kind of program; "*.ext" is a
// plain suffix test, which keeps a directory of many thousand files quick to list.
class MaskMatcher {
public:
    explicit MaskMatcher(const QString& mask);
    bool matches(const QString& name) const;

private:
    bool everything_ = false;
    QStringList suffixes_;
    QList<QRegularExpression> patterns_;
};

} // namespace dresk
