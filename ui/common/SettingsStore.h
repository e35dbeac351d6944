#pragma once

#include "profile/Profile.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dresk {

// dresk.ini for the windows: read once at start, and written through here only. Writes go,
// in the order they were asked for, to a thread of their own, so that a click never waits for
// the disk. current() holds a value from the moment its write is asked for, and the value
// before it again should the write be refused. The values read at start stay as they were
// (profile()), since paths and the preferred echo take effect at the next start.
// changed() tells of each entry whose value changes, from the moment its write is asked for.
class SettingsStore : public QObject {
    Q_OBJECT
public:
    explicit SettingsStore(Profile profile, QObject* parent = nullptr);
    // Waits for the writes still under way.
    ~SettingsStore() override;

    const Profile& profile() const { return profile_; }
    // What dresk.ini holds now, as far as dresk wrote it or is writing it.
    const Settings& current() const { return current_; }
    std::string path() const { return profile_.settingsPath(); }
    // What a refused write says: "Unable to write to <path>" (the same in every language).
    QString writeErrorText() const;

    using Entries = std::vector<std::pair<SettingKey, std::string>>;
    // Writes the entries in their order, stopping at the first that is refused; then calls
    // done on this object's thread with whether all were written.
    void write(Entries entries, std::function<void(bool written)> done = {});
    void write(SettingKey key, std::string value, std::function<void(bool written)> done = {}) {
        write(Entries{{key, std::move(value)}}, std::move(done));
    }
    // Writes section to hold exactly these entries, or removes it (no entries), in one
    // replace of the file after the writes asked for before; then calls done on this object's
    // thread with whether it was written. current() holds none of these sections.
    using SectionEntries = std::vector<std::pair<std::string, std::string>>;
    void writeSection(std::string section, SectionEntries entries,
                      std::function<void(bool written)> done = {});
    void removeSection(std::string section, std::function<void(bool written)> done = {});
    // The same, waiting until it is done: for the end of the program only.
    bool writeNow(SettingKey key, const std::string& value);

signals:
    // The value of key changed: written, being written, or back as it was after a refusal.
    void changed(dresk::SettingKey key);

private:
    // Sets key in current() and tells of it when that changes its value.
    void apply(SettingKey key, const std::string& value);
    // Runs change on the writer's thread, then done here with what it gave.
    void replace(std::function<bool(const std::string& path)> change,
                 std::function<void(bool written)> done);

    Profile profile_;
    Settings current_;
    QThreadPool writer_;
};

} // namespace dresk
