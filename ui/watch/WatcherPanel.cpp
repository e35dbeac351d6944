/*
 * Shows the state of the profile's watcher and its latest events. refresh() starts a read on a
 * worker, and apply() turns the result into the status text and the event list. Refreshes come
 * from showing the panel, from the timer while it is shown, and from the service's answers. One
 * read runs at a time: a request made meanwhile sets refreshPending_, and apply() then starts
 * another. The service's answers are kept in serviceAvailable_ and serviceNote_, which apply()
 * works into the text.
 */
#include "ui/watch/WatcherPanel.h"

#include "base/Platform.h"
#include "ui/common/PathBytes.h"
#include "ui/watch/WatcherService.h"
#include "ui_WatcherPanel.h"

#include <cstring>

namespace dresk {

namespace {

// How often the mark and the events are looked at again while the panel is shown.
constexpr int kRefreshMs = 3000;

// The texts go through WatcherPanel::tr() because a free function has no translation context of
// its own.
QString eventWord(WatchLog::Event event) {
    switch (event) {
    case WatchLog::Event::Started:
        return WatcherPanel::tr("запущен");
    case WatchLog::Event::Watching:
        return WatcherPanel::tr("следит за папкой");
    case WatchLog::Event::Settled:
        return WatcherPanel::tr("файл готов");
    case WatchLog::Event::Sent:
        return WatcherPanel::tr("отправлен");
    case WatchLog::Event::Failed:
        return WatcherPanel::tr("не отправлен");
    case WatchLog::Event::HeldBack:
        return WatcherPanel::tr("задержан");
    case WatchLog::Event::Reloaded:
        return WatcherPanel::tr("правила перечитаны");
    case WatchLog::Event::Stopped:
        return WatcherPanel::tr("остановлен");
    case WatchLog::Event::Problem:
        break;
    }
    // Problem, and a value outside the list, get this general word.
    return WatcherPanel::tr("замечание");
}

QString eventLine(const WatchEventRecord& event) {
    QString line =
        QString::fromStdString(event.when) + QStringLiteral("  ") + eventWord(event.event);
    if (!event.path.empty())
        line += QLatin1Char(' ') + pathText(event.path);
    if (!event.detail.empty())
        line += QStringLiteral(": ") + QString::fromUtf8(event.detail);
    return line;
}

} // namespace

WatcherPanel::WatcherPanel(std::string profileDirectory, std::string serviceProfile,
                           std::unique_ptr<WatcherService> service, QWidget* parent)
    : QGroupBox(parent), ui_(std::make_unique<Ui::WatcherPanel>()),
      profile_(std::move(profileDirectory)) {
    ui_->setupUi(this);
    connect(ui_->watcherstart, &QPushButton::clicked, this, &WatcherPanel::onWatcherstartClicked);
    connect(ui_->watcherstop, &QPushButton::clicked, this, &WatcherPanel::onWatcherstopClicked);
    connect(ui_->watcherenable, &QPushButton::clicked, this, &WatcherPanel::onWatcherenableClicked);
    connect(&reader_, &QFutureWatcherBase::finished, this, &WatcherPanel::apply);
    connect(&timer_, &QTimer::timeout, this, &WatcherPanel::refresh);
    timer_.setInterval(kRefreshMs);
    // The buttons stay hidden until the manager has answered. service_ is still null here, so this
    // call starts no refresh.
    showService(false);
    // The user service watches one profile; for any other, starting it would not help.
    if (serviceProfile == profile_ && service) {
        // From here the panel owns the service as its QObject parent. If the condition fails, the
        // unique_ptr destroys the service when the constructor ends.
        service_ = service.release();
        service_->setParent(this);
        connect(service_, &WatcherService::availability, this, &WatcherPanel::showService);
        connect(service_, &WatcherService::done, this, &WatcherPanel::serviceDone);
        // Comes after the connections, since a service may emit its answer from within probe(), as
        // the D-Bus one does when the bus is not connected.
        service_->probe();
    }
}

WatcherPanel::~WatcherPanel() {
    reader_.waitForFinished();
}

void WatcherPanel::showEvent(QShowEvent* event) {
    QGroupBox::showEvent(event);
    // Reads at once; the timer's first tick comes only after a full interval.
    refresh();
    timer_.start();
}

void WatcherPanel::hideEvent(QHideEvent* event) {
    timer_.stop();
    QGroupBox::hideEvent(event);
}

void WatcherPanel::refresh() {
    // However many requests arrive during a read, they add up to one further read.
    if (reader_.isRunning()) {
        refreshPending_ = true;
        return;
    }
    refreshPending_ = false;
    // The worker gets a copy of the profile path and touches no member of the panel.
    reader_.setFuture(runOnWorker(nullptr, [profile = profile_] {
        return State{watcherPresence(profile), readLastWatchEvents(profile, kEventsShown)};
    }));
}

void WatcherPanel::apply() {
    const WorkerResult<State> result = reader_.result();
    QString status;
    if (!result.ok()) {
        status = tr("Не удалось узнать, работает ли наблюдатель: %1").arg(result.error);
    } else {
        const State& state = *result.value;
        if (state.presence.error != 0)
            status = tr("Не удалось узнать, работает ли наблюдатель: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(state.presence.error)));
        else if (state.presence.running)
            status = state.presence.pid > 0
                         ? tr("Наблюдатель работает (процесс %1).").arg(state.presence.pid)
                         : tr("Наблюдатель работает.");
        else
            status = tr("Наблюдатель не запущен.");
        // Reached only when the read itself succeeded; after a failed one the list keeps the
        // events it had.
        ui_->watcherevents->clear();
        // Walks backwards, so the last record read stands at the top.
        for (auto event = state.events.rbegin(); event != state.events.rend(); ++event)
            ui_->watcherevents->addItem(eventLine(*event));
        // The command is offered only where there is no start button and nothing is running.
        if (!serviceAvailable_ && !state.presence.running) {
            status +=
                QLatin1Char(' ') +
                tr("Запустите его командой: dresk-hatch -C %1 --watch").arg(pathText(profile_));
            // Windows has no user services: the watcher starts at logon as a scheduled task.
            if (platform::kWindows)
                status += QLatin1Char(' ') + tr("Чтобы он запускался при каждом входе в "
                                                "систему, создайте задание планировщика, как "
                                                "описано в README.txt.");
        }
    }
    // The note is added after a failed read too, and stays until a later service request ends.
    if (!serviceNote_.isEmpty())
        status += QLatin1Char(' ') + serviceNote_;
    ui_->watcherstatus->setText(status);
    emit refreshed();
    if (refreshPending_)
        refresh();
}

void WatcherPanel::showService(bool available) {
    serviceAvailable_ = available;
    ui_->watcherstart->setVisible(available);
    ui_->watcherstop->setVisible(available);
    ui_->watcherenable->setVisible(available);
    // sender() is service_ only when the service's signal brought us here, so serviceKnown() tells
    // of real answers and not of the constructor's call.
    if (service_ != nullptr && sender() == service_) {
        emit serviceKnown(available);
        refresh();
    }
}

// A success clears the note of an earlier failure. The text itself changes only in apply(), hence
// the refresh.
void WatcherPanel::serviceDone(const QString& error) {
    serviceNote_ = error.isEmpty() ? QString() : tr("Служба не ответила: %1").arg(error);
    refresh();
}

void WatcherPanel::onWatcherstartClicked() {
    if (service_ != nullptr)
        service_->start();
}

void WatcherPanel::onWatcherstopClicked() {
    if (service_ != nullptr)
        service_->stop();
}

void WatcherPanel::onWatcherenableClicked() {
    if (service_ != nullptr)
        service_->enable();
}

} // namespace dresk
