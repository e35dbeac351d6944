/*
 * Keeps the drive box and the directory tree on the same volume root. A choice in the box goes out
 * as chosenByUser; showVolumeOf changes the box silently. remember() and directoryOn() share a
 * table from root to last directory.
 */
#include "ui/main/DriveSelector.h"

#include "ui/browser/DirectoryTree.h"
#include "ui/browser/Volumes.h"

#include <QComboBox>
#include <QFileInfo>
#include <QSignalBlocker>

namespace dresk {

DriveSelector::DriveSelector(QComboBox* combo, DirectoryTree* tree, QObject* parent)
    : QObject(parent), combo_(combo), tree_(tree), volumes_(volumeRoots()) {
    // Filled before the connection is made, as the first item added changes the current index.
    combo_->addItems(volumes_);
    connect(combo_, &QComboBox::currentIndexChanged, this,
            [this] { emit chosenByUser(combo_->currentText()); });
}

void DriveSelector::showVolumeOf(const QString& dir) {
    const QString root = volumeOf(dir, volumes_);
    int index = combo_->findText(root);
    if (index < 0) {
        combo_->addItem(root);
        index = combo_->count() - 1;
    }
    {
        // Unblocked, this would be reported as the user's choice.
        const QSignalBlocker blocker(combo_);
        combo_->setCurrentIndex(index);
    }
    if (tree_->drive() != root)
        tree_->setDrive(root);
}

void DriveSelector::remember(const QString& dir) {
    lastOnDrive_.insert(tree_->drive(), dir);
}

QString DriveSelector::directoryOn(const QString& root) const {
    const QString last = lastOnDrive_.value(root);
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : root;
}

QString DriveSelector::chosen() const {
    return combo_->currentText();
}

} // namespace dresk
