#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QListView;
class QStringListModel;

namespace dresk {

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
