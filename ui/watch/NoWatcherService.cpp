#include "ui/watch/WatcherService.h"

namespace dresk {

namespace {

// A build whose toolkit speaks no D-Bus has no service manager to ask: the panel offers no
// buttons and says how to start the watcher.
class NoWatcherService : public WatcherService {
public:
    using WatcherService::WatcherService;
    void probe() override { emit availability(false); }
    // No buttons are offered, so these are not asked for; should they be, nobody answers.
    void start() override { emit availability(false); }
    void stop() override { emit availability(false); }
    void enable() override { emit availability(false); }
};

} // namespace

std::unique_ptr<WatcherService> WatcherService::ofSession() {
    return std::make_unique<NoWatcherService>();
}

} // namespace dresk
