#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QComboBox;

namespace dresk {

class DirectoryTree;

// The drive selector: the roots of the mounted volumes stand for the drives, and each
// remembers the directory last shown on it in this run, which choosing it shows again.
class DriveSelector : public QObject {
    Q_OBJECT
public:
    DriveSelector(QComboBox* combo, DirectoryTree* tree, QObject* parent = nullptr);

    // Shows the volume dir lies on, in the selector and the tree, without telling anyone.
    void showVolumeOf(const QString& dir);
    // The directory dir becomes the one remembered for the tree's drive.
    void remember(const QString& dir);
    // The directory to show when root is chosen: the one remembered for it while it still
    // exists, else root.
    QString directoryOn(const QString& root) const;
    QString chosen() const;

signals:
    // The user chose another drive.
    void chosenByUser(const QString& root);

private:
    QComboBox* combo_;
    DirectoryTree* tree_;
    QStringList volumes_;
    QHash<QString, QString> lastOnDrive_;
};

} // namespace dresk
