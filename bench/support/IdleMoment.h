#pragma once

// The moment a window has come as far as a benchmark waits for, on the monotonic clock.
//
// The condition is looked at each time the event loop has handled what was ready and is
// about to wait, never by a timer that would keep the loop (and one of the machine's two
// processors) busy. Once it holds, the events already posted are let through before the time
// is taken: the toolkit posts the repaint that a change asks for at low priority, and a
// window counts as shown only when it has been painted.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cstdint>
#include <ctime>
#include <functional>
#include <utility>

namespace dresk::bench {

inline std::int64_t monotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

class IdleMoment : public QObject {
public:
    using Condition = std::function<bool()>;
    using Reached = std::function<void(std::int64_t monotonicNs)>;

    IdleMoment(Condition condition, Reached reached, QObject* parent = nullptr)
        : QObject(parent), condition_(std::move(condition)), reached_(std::move(reached)) {
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                &IdleMoment::check);
    }

    // Watches anew, for a benchmark that waits for the same condition again and again.
    void rearm() {
        posted_ = false;
        done_ = false;
    }
    bool isReached() const { return done_; }
    std::int64_t at() const { return at_; }

protected:
    bool event(QEvent* event) override {
        if (event->type() != markerType())
            return QObject::event(event);
        at_ = monotonicNs();
        done_ = true;
        if (reached_)
            reached_(at_);
        return true;
    }

private:
    static QEvent::Type markerType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    void check() {
        if (posted_ || done_ || !condition_())
            return;
        posted_ = true;
        // Behind every event of the same priority posted so far, the repaint among them.
        QCoreApplication::postEvent(this, new QEvent(markerType()), Qt::LowEventPriority);
    }

    Condition condition_;
    Reached reached_;
    bool posted_ = false;
    bool done_ = false;
    std::int64_t at_ = 0;
};

} // namespace dresk::bench
