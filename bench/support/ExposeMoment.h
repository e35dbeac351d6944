#pragma once

// The moment a window is first shown on the display: its Expose event has been handled,
// which for a widget window includes painting it and handing the picture to the display.
//
// Taken right where it happens, not when the event loop next goes idle: in the same turn of
// the loop, results of the worker threads may be waiting, and a window shown before they are
// applied counts as shown.

#include "bench/support/IdleMoment.h"

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <functional>
#include <utility>

namespace dresk::bench {

class ExposeMoment : public QObject {
public:
    using Reached = std::function<void(std::int64_t monotonicNs)>;

    // widget: a top-level widget not shown yet; its window is made here if need be, as
    // showing it would.
    ExposeMoment(QWidget& widget, Reached reached) : reached_(std::move(reached)) {
        if (widget.windowHandle() == nullptr)
            widget.winId();
        window_ = widget.windowHandle();
        window_->installEventFilter(this);
    }

    bool isReached() const { return done_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::Expose || done_)
            return false;
        // Handled here, so that the time is taken after it; the window is the event's only
        // receiver, and no other filter is installed on it.
        static_cast<QObject*>(window_)->event(event);
        if (window_->isExposed()) {
            done_ = true;
            window_->removeEventFilter(this);
            if (reached_)
                reached_(monotonicNs());
        }
        return true;
    }

private:
    QWindow* window_ = nullptr;
    Reached reached_;
    bool done_ = false;
};

} // namespace dresk::bench
