/*
 * Drives the user's systemd manager through asynchronous method calls on the bus connection.
 * probe() ends in availability(); the other requests go through call(), which on success runs a
 * follow-up step or emits done(). Each pending call has its own watcher, a child of this object,
 * which is released once the reply is in.
 */
#include "ui/watch/SystemdWatcherService.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

namespace dresk {

namespace {

const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");

} // namespace

std::unique_ptr<WatcherService> WatcherService::ofSession() {
    // The user's manager answers on the session bus; on the system bus the same name belongs to
    // the system's manager.
    return std::make_unique<SystemdWatcherService>(QDBusConnection::sessionBus());
}

SystemdWatcherService::SystemdWatcherService(QDBusConnection bus, QObject* parent)
    : WatcherService(parent), bus_(std::move(bus)) {}

void SystemdWatcherService::probe() {
    if (!bus_.isConnected()) {
        emit availability(false);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kManager,
                                                          QStringLiteral("GetUnitFileState"));
    message << unitName();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        // Any state in the reply counts as available, "disabled" included; only an error means no.
        emit availability(!watcher->isError());
    });
}

void SystemdWatcherService::call(const QString& method, const QList<QVariant>& arguments,
                                 std::function<void()> then) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kManager, method);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, then = std::move(then)] {
                watcher->deleteLater();
                // An error ends a chain of steps: the rest are not sent, and done() carries the
                // error's message.
                if (watcher->isError()) {
                    emit done(watcher->error().message());
                    return;
                }
                if (then)
                    then();
                else
                    emit done({});
            });
}

void SystemdWatcherService::start() {
    // A reply means that the job was queued, not that the unit is already running.
    call(QStringLiteral("StartUnit"), {unitName(), QStringLiteral("replace")});
}

void SystemdWatcherService::stop() {
    call(QStringLiteral("StopUnit"), {unitName(), QStringLiteral("replace")});
}

// Each step is sent only after the one before has succeeded, because the reload has to see the new
// links. On success done() comes once, from start(). The two false arguments ask for permanent
// links and for no replacement of conflicting ones.
void SystemdWatcherService::enable() {
    // As systemctl enable --now does it: the unit file linked in, the manager told to read
    // its units again, and the unit started.
    call(QStringLiteral("EnableUnitFiles"), {QStringList{unitName()}, false, false},
         [this] { call(QStringLiteral("Reload"), {}, [this] { start(); }); });
}

} // namespace dresk
