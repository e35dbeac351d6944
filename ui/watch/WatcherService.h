#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>

namespace dresk {

// The watcher as a service of the user's service manager: whether a manager answers and knows
// the service, and to start, stop or enable it. Every call is sent without waiting; its answer
// comes as a signal. Where the toolkit speaks D-Bus this is systemd's user manager
// (SystemdWatcherService); elsewhere no manager answers, and the panel says how to start the
// watcher by hand or at logon.
class WatcherService : public QObject {
    Q_OBJECT
public:
    // The unit the packages install.
    static QString unitName();
    // The profile the unit watches: ~/.config/dresk, as the file system spells it.
    static std::string serviceProfile();
    // The manager of this session, as far as this build can ask one.
    static std::unique_ptr<WatcherService> ofSession();

    using QObject::QObject;

    // Asks the manager about the unit; answered by availability().
    virtual void probe() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Starts it at every login from now on, and now.
    virtual void enable() = 0;

signals:
    // Whether a user manager answers and has the unit installed.
    void availability(bool available);
    // A start, stop or enable is over: error is empty, or what the manager said.
    void done(const QString& error);
};

} // namespace dresk
