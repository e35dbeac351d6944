#include "ui/common/SettingsStore.h"

#include "settings/SettingsFile.h"

#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace dresk {

namespace {

// The entries written before the first refused one.
std::size_t writeEntries(const std::string& path, const SettingsStore::Entries& entries) {
    SettingsFile file(path);
    std::size_t written = 0;
    for (const auto& [key, value] : entries) {
        if (!file.write(key, value))
            break;
        ++written;
    }
    return written;
}

} // namespace

SettingsStore::SettingsStore(StartupSettings startup, QObject* parent)
    : QObject(parent), startup_(std::move(startup)), current_(startup_.values) {
    // One thread: the writes reach the file in the order they were made.
    writer_.setMaxThreadCount(1);
}

SettingsStore::~SettingsStore() {
    writer_.waitForDone();
}

QString SettingsStore::writeErrorText() const {
    return QFile::decodeName(QByteArray::fromStdString(settingsWriteErrorText(path())));
}

void SettingsStore::write(Entries entries, std::function<void(bool)> done) {
    Entries before;
    for (const auto& [key, value] : entries) {
        before.emplace_back(key, current_.get(key));
        current_.set(key, value);
    }
    auto* watcher = new QFutureWatcher<std::size_t>(this);
    connect(watcher, &QFutureWatcher<std::size_t>::finished, this,
            [this, watcher, entries, before = std::move(before), done = std::move(done)] {
                watcher->deleteLater();
                // What was refused is what the file holds no more than before; unless a later
                // write changed it meanwhile.
                for (std::size_t i = watcher->result(); i < entries.size(); ++i) {
                    const SettingKey key = entries[i].first;
                    Settings asked;
                    asked.set(key, entries[i].second);
                    if (current_.get(key) == asked.get(key))
                        current_.set(key, before[i].second);
                }
                if (done)
                    done(watcher->result() == entries.size());
            });
    watcher->setFuture(QtConcurrent::run(
        &writer_, [path = path(), entries] { return writeEntries(path, entries); }));
}

bool SettingsStore::writeNow(SettingKey key, const std::string& value) {
    writer_.waitForDone(); // what was asked for earlier is written first
    const bool written = SettingsFile(path()).write(key, value);
    if (written)
        current_.set(key, value);
    return written;
}

} // namespace dresk
