#pragma once

#include "hatch/CodePages.h"
#include "settings/StartupSettings.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class Tmainform;
}
class QMenu;

namespace dresk {

class DirectoryTree;
class FileList;
class Taboutform;
class Toptionsform;

// The main window: a file browser on the left, the echo, the description and the send
// button on the right. Its construction is the start-up load.
class Tmainform : public QMainWindow {
    Q_OBJECT
public:
    explicit Tmainform(QWidget* parent = nullptr);
    ~Tmainform() override;

    void setDialogs(Toptionsform* options, Taboutform* about);

    // Opens a help file with the desktop's handler; false when nothing could open it.
    using HelpOpener = std::function<bool(const QString& path)>;
    void setHelpOpener(HelpOpener opener) { helpOpener_ = std::move(opener); }

    const StartupSettings& startupSettings() const { return settings_; }
    QString shownDirectory() const;
    FileList& fileList() { return *fileList_; }

    // The settings file of the start directory.
    QString settingsPath() const;

    // Handlers, named after their controls and events.
    void FormCreate();
    void FormClose();
    void selectdriveChange();
    void selectdirChange();
    void filetypeChange();
    void use_by_defaultClick();
    void exitClick();
    void pathClick();
    void aboutClick();
    void callhelpClick();
    void hatchClick();
    void selectbytypeClick();
    void selectbymaskClick();
    void refreshClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void connectHandlers();
    void setDriveFor(const QString& dir);
    void showFiles(const QStringList& paths);
    QString driveDirectory(const QString& root) const;
    std::string currentEchoBytes() const;

    std::unique_ptr<Ui::Tmainform> ui_;
    DirectoryTree* tree_ = nullptr;
    std::unique_ptr<FileList> fileList_;
    QMenu* popup_ = nullptr;
    StartupSettings settings_;
    CodePages pages_;
    QStringList volumes_;
    QHash<QString, QString> lastOnDrive_;
    QString lastMask_ = QStringLiteral("*.zip;*.rar");
    Toptionsform* optionsform_ = nullptr;
    Taboutform* aboutform_ = nullptr;
    HelpOpener helpOpener_;
};

} // namespace dresk
