#pragma once

#include "ui/common/WorkerResult.h"
#include "ui/journal/JournalModel.h"

#include <QDialog>
#include <QFutureWatcher>
#include <atomic>
#include <memory>
#include <string>

namespace Ui {
class JournalWindow;
}

namespace dresk {

class SettingsStore;
class WatcherPanel;

// The journal of sends (dresk.log), newest first, with a filter, and the switch of the
// question asked before a file is sent again into the same echo. A window of its own beside
// the main window, made when first asked for. The journal is read on a worker thread each
// time the window is shown and whenever reload() is called; the window answers meanwhile.
class JournalWindow : public QDialog {
    Q_OBJECT
public:
    // journalPath: bytes as the file system spells them; decode turns echo names and
    // descriptions ("ANSI" bytes) into text, also on the reading thread.
    JournalWindow(std::string journalPath, SettingsStore& settings, TextDecoder decode,
                  QWidget* parent = nullptr);
    // Waits for a read under way to stop (it is told to stop at once).
    ~JournalWindow() override;

    const JournalModel& model() const { return *model_; }
    WatcherPanel& watcherPanel() const { return *watcherPanel_; }
    // From a reload() until its result is shown.
    bool isLoading() const { return loading_; }

public slots:
    // Reads the journal again and shows it. A read under way is stopped and started over,
    // so that what is shown at the end is never older than the last call.
    void reload();

signals:
    // A read's result is shown.
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    // Handlers, named after their controls and events.
    void filterChange();
    void onDupguardClicked();
    void onCloseClicked();
    void journalRead();

private:
    void startRead();
    void showStatus();
    void showGuardSetting();

    std::unique_ptr<Ui::JournalWindow> ui_;
    std::string journalPath_;
    SettingsStore& settings_;
    JournalModel* model_ = nullptr;
    WatcherPanel* watcherPanel_ = nullptr;
    QFutureWatcher<WorkerResult<std::shared_ptr<const JournalData>>> watcher_;
    // Why the last read gave nothing at all (out of memory); empty when it gave a journal.
    QString readFailure_;
    // The stop flag of the read under way; each read has its own, so that a read told to
    // stop never stops the one that replaces it.
    std::shared_ptr<std::atomic<bool>> cancel_;
    bool loading_ = false;
    bool reloadPending_ = false; // a read is to start once the one under way has stopped
};

} // namespace dresk
