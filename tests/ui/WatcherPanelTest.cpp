#include "ui/UiTest.h"

#include "ui/watch/SystemdWatcherService.h"
#include "ui/watch/WatcherPanel.h"
#include "watch/WatchEventLog.h"
#include "watch/WatcherPresence.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <memory>
#include <unistd.h>

namespace dresk::test {

// Stands in for systemd's user manager on a private bus: answers as it does, and notes what
// it was asked.
class StandInManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")
public:
    // One entry a call, in order of arrival: the method's name, then its arguments, separated by
    // spaces. Tests compare whole entries, so the format matters.
    QStringList calls;

public slots:
    // The slots are exported under their own names, so name and parameter types must match what
    // the caller sends. The answer stays "disabled" even after EnableUnitFiles.
    QString GetUnitFileState(const QString& unit) {
        calls << QStringLiteral("GetUnitFileState ") + unit;
        return QStringLiteral("disabled");
    }
    // The return type makes the reply a D-Bus object path rather than a plain string. No object is
    // registered at that path here.
    QDBusObjectPath StartUnit(const QString& unit, const QString& mode) {
        calls << QStringLiteral("StartUnit %1 %2").arg(unit, mode);
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/systemd1/job/1"));
    }
    QDBusObjectPath StopUnit(const QString& unit, const QString& mode) {
        calls << QStringLiteral("StopUnit %1 %2").arg(unit, mode);
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/systemd1/job/2"));
    }
    // Several units would be joined by commas, and the two flags are noted as numbers: false and
    // false give "0 0".
    bool EnableUnitFiles(const QStringList& units, bool runtime, bool force) {
        calls << QStringLiteral("EnableUnitFiles %1 %2 %3")
                     .arg(units.join(QLatin1Char(',')))
                     .arg(runtime)
                     .arg(force);
        return false;
    }
    void Reload() { calls << QStringLiteral("Reload"); }
};

namespace {

// A bus of the test's own, ended with the test.
class PrivateBus {
public:
    PrivateBus() {
        // With --nofork the daemon stays the child that kill() ends, and --print-address=1 makes
        // it write its address to standard output, where it is read below.
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted())
            return;
        // Waits for a whole line, not just some bytes. Ten seconds of silence or the daemon's end
        // stop the loop; the address is then empty and up() is false.
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        // Qt keeps connections by name for the whole process, and connectToBus hands back an
        // existing one of the same name. Without this, the next test's "client" would still be
        // tied to this dead bus.
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished();
    }
    bool up() const { return !address_.isEmpty(); }
    // Puts manager on the bus where systemd's user manager answers.
    bool serve(StandInManager& manager) {
        // A connection apart from the panel's, so that calls really cross the bus.
        QDBusConnection standIn = connect(QStringLiteral("stand-in"));
        return standIn.registerService(QStringLiteral("org.freedesktop.systemd1")) &&
               standIn.registerObject(QStringLiteral("/org/freedesktop/systemd1"), &manager,
                                      QDBusConnection::ExportAllSlots);
    }
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

class WatcherPanelTest : public UiTest {
protected:
    // serviceProfile is the profile the user service watches, given apart from the start directory
    // so that a test can make the two differ. The panel is shown because its buttons' visibility
    // is checked.
    std::unique_ptr<WatcherPanel> panel(const std::string& serviceProfile, QDBusConnection bus) {
        auto made = std::make_unique<WatcherPanel>(
            start.str(), serviceProfile, std::make_unique<SystemdWatcherService>(std::move(bus)));
        made->show();
        return made;
    }
    static QString status(const WatcherPanel& panel) {
        return panel.findChild<QLabel*>(QStringLiteral("watcherstatus"))->text();
    }
    static QPushButton* button(const WatcherPanel& panel, const char* name) {
        return panel.findChild<QPushButton*>(QString::fromLatin1(name));
    }
};

TEST_F(WatcherPanelTest, SaysWhetherAWatcherRunsAndWhatItDidLast) {
    QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent"), QStringLiteral("nowhere"));
    {
        // The log is closed at the end of this block, before the panel reads it.
        FileWatchLog log(start.str(), nullptr);
        log.event(WatchLog::Event::Started, {}, {}, "process 1");
        log.event(WatchLog::Event::Sent, "nodelist", "/in/nodelist.zip", "into R50.NODELIST");
        log.event(WatchLog::Event::HeldBack, "nodelist", "/in/old.zip",
                  "it went into R50.NODELIST");
    }
    auto shown = panel(start.str(), nowhere);
    QTRY_VERIFY(status(*shown).contains("не запущен"));
    // No user manager answers: the panel says how to start one, and offers no buttons.
    EXPECT_TRUE(status(*shown).contains(
        QString::fromStdString("dresk-hatch -C " + start.str() + " --watch")))
        << status(*shown).toStdString();
    EXPECT_FALSE(button(*shown, "watcherstart")->isVisible());
    auto* events = shown->findChild<QListWidget*>(QStringLiteral("watcherevents"));
    // The newest event comes first: the three were logged as started, sent, held back, so row 0 is
    // the held-back file and row 2 the start.
    ASSERT_EQ(events->count(), 3);
    EXPECT_TRUE(events->item(0)->text().contains("задержан /in/old.zip"))
        << events->item(0)->text().toStdString();
    EXPECT_TRUE(events->item(2)->text().contains("запущен"));

    // Holding the lock makes this process pass for the running watcher, so the process number to
    // look for is the test's own.
    const WatcherLock running(start.str());
    ASSERT_TRUE(running.held());
    // The spy is connected before refresh() so that the signal cannot be missed; the old status
    // stays readable until then, so the text alone would not show that the refresh is over.
    QSignalSpy refreshed(shown.get(), &WatcherPanel::refreshed);
    shown->refresh();
    QTRY_VERIFY(refreshed.count() > 0);
    EXPECT_TRUE(status(*shown).contains(QString::number(::getpid())))
        << status(*shown).toStdString();
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

TEST_F(WatcherPanelTest, StartsStopsAndEnablesTheUserServiceOverDBus) {
    PrivateBus bus;
    if (!bus.up())
        GTEST_SKIP() << "no dbus-daemon to make a private bus with";
    StandInManager manager;
    ASSERT_TRUE(bus.serve(manager));

    auto shown = panel(start.str(), bus.connect(QStringLiteral("client")));
    // The button shows once the manager has answered about the unit, so exactly one call has been
    // noted by then.
    QTRY_VERIFY(button(*shown, "watcherstart")->isVisible());
    const QString unit = WatcherService::unitName();
    EXPECT_EQ(manager.calls, QStringList{"GetUnitFileState " + unit});

    QTest::mouseClick(button(*shown, "watcherstart"), Qt::LeftButton);
    // The click returns before the call has crossed the bus, so the count is awaited before the
    // last entry is read.
    QTRY_COMPARE(manager.calls.size(), 2);
    EXPECT_EQ(manager.calls.last(), "StartUnit " + unit + " replace");
    QTest::mouseClick(button(*shown, "watcherstop"), Qt::LeftButton);
    QTRY_COMPARE(manager.calls.size(), 3);
    EXPECT_EQ(manager.calls.last(), "StopUnit " + unit + " replace");
    QTest::mouseClick(button(*shown, "watcherenable"), Qt::LeftButton);
    // Enabling makes three calls, 3 + 3 = 6, and mid(3) picks them out. Their order is checked
    // too: enable, reload, then start.
    QTRY_COMPARE(manager.calls.size(), 6);
    EXPECT_EQ(manager.calls.mid(3), (QStringList{"EnableUnitFiles " + unit + " 0 0", "Reload",
                                                 "StartUnit " + unit + " replace"}));
}

TEST_F(WatcherPanelTest, TheServiceIsOfferedOnlyForTheProfileItWatches) {
    PrivateBus bus;
    if (!bus.up())
        GTEST_SKIP() << "no dbus-daemon to make a private bus with";
    StandInManager manager;
    ASSERT_TRUE(bus.serve(manager));
    // The manager is up and would answer, so only the differing profile can account for the hidden
    // button.
    auto shown = panel("/elsewhere/.config/dresk", bus.connect(QStringLiteral("client")));
    QTRY_VERIFY(status(*shown).contains("dresk-hatch -C"));
    EXPECT_FALSE(button(*shown, "watcherstart")->isVisible());
    EXPECT_TRUE(manager.calls.isEmpty()) << "the manager is not even asked";
}

} // namespace
} // namespace dresk::test

#include "WatcherPanelTest.moc"
