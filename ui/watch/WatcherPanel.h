#pragma once

#include "ui/common/WorkerResult.h"
#include "watch/WatchEventLog.h"
#include "watch/WatcherPresence.h"

#include <QFutureWatcher>
#include <QGroupBox>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class WatcherPanel;
}

namespace dresk {

class WatcherService;

// Whether a watcher runs on the profile, and what it did last; and, where the profile is the
// one the user service watches and the user's service manager answers, buttons that start,
// stop and enable that service. Elsewhere it says how to start a watcher for the profile.
// What the profile holds is read on a worker, when shown and every few seconds after.
class WatcherPanel : public QGroupBox {
    Q_OBJECT
public:
    // profileDirectory: the profile shown (bytes); serviceProfile: the one the user service
    // watches; service: the user's service manager (WatcherService::ofSession()), asked only
    // when the profile is the service's.
    WatcherPanel(std::string profileDirectory, std::string serviceProfile,
                 std::unique_ptr<WatcherService> service, QWidget* parent = nullptr);
    ~WatcherPanel() override;

    static constexpr std::size_t kEventsShown = 20;

public slots:
    // Reads the profile's mark and events again; refreshed() follows.
    void refresh();

signals:
    void refreshed();
    // The manager has answered whether it can run the service.
    void serviceKnown(bool available);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void onWatcherstartClicked();
    void onWatcherstopClicked();
    void onWatcherenableClicked();

private:
    struct State {
        WatcherPresence presence;
        std::vector<WatchEventRecord> events;
    };
    void apply();
    void showService(bool available);
    void serviceDone(const QString& error);

    std::unique_ptr<Ui::WatcherPanel> ui_;
    std::string profile_;
    WatcherService* service_ = nullptr; // null: the service does not watch this profile
    bool serviceAvailable_ = false;
    QString serviceNote_;
    QFutureWatcher<WorkerResult<State>> reader_;
    bool refreshPending_ = false;
    QTimer timer_;
};

} // namespace dresk
