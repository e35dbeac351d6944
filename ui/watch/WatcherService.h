#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

namespace dresk {

// The watcher as a user service of systemd, asked over D-Bus of the user's manager: whether
// the manager answers and knows the service, and to start, stop or enable it. Every call is
// sent without waiting; its answer comes as a signal.
class WatcherService : public QObject {
    Q_OBJECT
public:
    // The unit the packages install.
    static QString unitName();
    // The profile the unit watches: ~/.config/dresk, as the file system spells it.
    static std::string serviceProfile();

    explicit WatcherService(QDBusConnection bus, QObject* parent = nullptr);

    // Asks the manager about the unit; answered by availability().
    void probe();
    void start();
    void stop();
    // Starts it at every login from now on, and now.
    void enable();

signals:
    // Whether a user manager answers and has the unit installed.
    void availability(bool available);
    // A start, stop or enable is over: error is empty, or what the manager said.
    void done(const QString& error);

private:
    void call(const QString& method, const QList<QVariant>& arguments,
              std::function<void()> then = {});

    QDBusConnection bus_;
};

} // namespace dresk
