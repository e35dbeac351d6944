/*
 * Turns requests into asynchronous D-Bus calls whose replies come back as the base class's
 * signals, with steps chained through callbacks.
 */
#pragma once

#include "ui/watch/WatcherService.h"

#include <QDBusConnection>
#include <QList>
#include <QVariant>
#include <functional>

namespace dresk {

// systemd's user manager, asked over D-Bus.
class SystemdWatcherService : public WatcherService {
    Q_OBJECT
public:
    explicit SystemdWatcherService(QDBusConnection bus, QObject* parent = nullptr);

    void probe() override;
    void start() override;
    void stop() override;
    void enable() override;

private:
    // Without a then this is the last step, and its success emits done().
    void call(const QString& method, const QList<QVariant>& arguments,
              std::function<void()> then = {});

    QDBusConnection bus_;
};

} // namespace dresk
