/*
 * Keeps the settings in memory in step with the settings file, which is written on a background
 * thread. write() changes the memory copy at once and queues the file work; when the result comes
 * back to the store's own thread, the entries that were not written are undone. Section changes
 * share that queue through replace() but leave the copy alone, and writeNow() lets the queue run
 * empty before it writes on the caller's thread. The results arrive through the event loop, so
 * done is called only while one runs.
 */
#include "ui/common/SettingsStore.h"

#include "settings/SettingsFile.h"
#include "ui/common/PathBytes.h"
#include "ui/common/WorkerResult.h"

#include <QFutureWatcher>

namespace dresk {

namespace {

// The entries written before the first refused one.
std::size_t writeEntries(const std::string& path, const SettingsStore::Entries& entries) {
    SettingsFile file(path);
    // The count doubles as the index of the first entry not written: with three entries and the
    // second refused it is 1, and write() then looks at entries 1 and 2.
    std::size_t written = 0;
    for (const auto& [key, value] : entries) {
        if (!file.write(key, value))
            break;
        ++written;
    }
    return written;
}

} // namespace

SettingsStore::SettingsStore(Profile profile, QObject* parent)
    : QObject(parent), profile_(std::move(profile)), current_(profile_.settings()) {
    // One thread: the writes reach the file in the order they were made.
    writer_.setMaxThreadCount(1);
}

// Queued work holds its own copies of path and entries. The watchers are children of the store, so
// a done not yet called by now is dropped with them.
SettingsStore::~SettingsStore() {
    writer_.waitForDone();
}

QString SettingsStore::writeErrorText() const {
    return pathText(settingsWriteErrorText(path()));
}

void SettingsStore::write(Entries entries, std::function<void(bool)> done) {
    Entries before;
    for (const auto& [key, value] : entries) {
        // Read before apply() replaces it; before[i] must stay the old value of entries[i] for the
        // undoing below.
        before.emplace_back(key, current_.get(key));
        apply(key, value);
    }
    using Result = WorkerResult<std::size_t>;
    auto* watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcher<Result>::finished, this,
            [this, watcher, entries, before = std::move(before), done = std::move(done)] {
                watcher->deleteLater();
                // A write that failed outright wrote nothing it can vouch for.
                const std::size_t written = watcher->result().value.value_or(0);
                // What was refused is what the file holds no more than before; unless a later
                // write changed it meanwhile.
                for (std::size_t i = written; i < entries.size(); ++i) {
                    const SettingKey key = entries[i].first;
                    // The text goes through a fresh Settings so that both sides are compared in
                    // the form get() returns.
                    Settings asked;
                    asked.set(key, entries[i].second);
                    if (current_.get(key) == asked.get(key))
                        apply(key, before[i].second);
                }
                if (done)
                    done(written == entries.size());
            });
    // Set after connecting, so that finished cannot be missed however quickly the work ends.
    watcher->setFuture(
        runOnWorker(&writer_, [path = path(), entries] { return writeEntries(path, entries); }));
}

void SettingsStore::writeSection(std::string section, SectionEntries entries,
                                 std::function<void(bool)> done) {
    replace(
        [section = std::move(section), entries = std::move(entries)](const std::string& path) {
            return SettingsFile(path).writeSection(section, entries);
        },
        std::move(done));
}

void SettingsStore::removeSection(std::string section, std::function<void(bool)> done) {
    replace([section = std::move(section)](
                const std::string& path) { return SettingsFile(path).removeSection(section); },
            std::move(done));
}

void SettingsStore::replace(std::function<bool(const std::string&)> change,
                            std::function<void(bool)> done) {
    using Result = WorkerResult<bool>;
    auto* watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcher<Result>::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        // Work that threw has no value and counts as refused.
        if (done)
            done(watcher->result().value.value_or(false));
    });
    watcher->setFuture(runOnWorker(
        &writer_, [path = path(), change = std::move(change)] { return change(path); }));
}

bool SettingsStore::writeNow(SettingKey key, const std::string& value) {
    writer_.waitForDone(); // what was asked for earlier is written first
    // The queue is empty here, so no worker has the file open. The copy changes only after
    // success, which leaves nothing to undo.
    const bool written = SettingsFile(path()).write(key, value);
    if (written)
        apply(key, value);
    return written;
}

void SettingsStore::apply(SettingKey key, const std::string& value) {
    const std::string was = current_.get(key);
    current_.set(key, value);
    // Compares what get() returns, not the text passed in, so setting an equal value emits
    // nothing.
    if (current_.get(key) != was)
        emit changed(key);
}

} // namespace dresk
