#pragma once

#include "catalogue/EchoLookup.h"
#include "text/CodePages.h"
#include "watch/WatchRules.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ui {
class WatchRulesPage;
}

namespace dresk {

class SettingsStore;

// How the page stores a rule: the settings dialog hands it the window's SettingsStore
// (forStore), a test whatever it likes. Each call ends by calling done, on the window's
// thread, with whether dresk.ini was written.
struct WatchRulesWriter {
    std::function<void(std::string section, WatchEntries entries, std::function<void(bool)> done)>
        writeSection;
    std::function<void(std::string section, std::function<void(bool)> done)> removeSection;
    QString failureText; // said when a write is refused

    static WatchRulesWriter forStore(SettingsStore& store);
};

// The "Папки" page of the settings: the watched folders of dresk.ini, each added, changed or
// removed as a whole section. The form below the table checks a rule as it is typed with the
// watcher's own checks and words, and lists the files its mask admits in its folder now.
// A rule is saved only when the watcher would follow it.
class WatchRulesPage : public QWidget {
    Q_OBJECT
public:
    // sections: the rules as dresk.ini holds them (Profile::watchSections); profileDirectory
    // is where a relative folder lies; echoes may come later (setEchoes): until then every
    // echo is unknown.
    WatchRulesPage(std::vector<WatchSection> sections, std::string profileDirectory,
                   CodePages pages, WatchRulesWriter writer, QWidget* parent = nullptr);
    ~WatchRulesPage() override;

    void setEchoes(std::shared_ptr<const EchoLookup> echoes);

    const std::vector<WatchSection>& sections() const { return sections_; }

private:
    void fillTable();
    std::optional<std::size_t> selectedRule() const;
    void startEditing(std::optional<std::size_t> rule);
    void stopEditing();
    WatchEntries formEntries() const;
    // Checks the form and shows what is wrong; true when it can be saved.
    bool checkForm();
    void refreshMatches();
    void save();
    void removeSelected();

    std::unique_ptr<Ui::WatchRulesPage> ui_;
    std::vector<WatchSection> sections_;
    std::string profileDirectory_;
    CodePages pages_;
    WatchRulesWriter writer_;
    std::shared_ptr<const EchoLookup> echoes_;
    // The rule being changed, by its place in sections_; nothing while a new one is added.
    std::optional<std::size_t> editing_;
    bool writing_ = false;
    // Numbers each listing of matches, so that only the latest one is shown.
    unsigned matchesGeneration_ = 0;
};

} // namespace dresk
