#pragma once

#include "profile/Profile.h"
#include "text/CodePages.h"
#include "ui/common/WorkerResult.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <memory>

namespace dresk {

class EchoSearch;
class EchoSelector;
class FileBrowser;
class SettingsStore;
class StatusNotes;

// The main window's start-up, in one place. Before the window is shown: the remembered
// directory is restored (the tree and the drive show it; its listing waits) and the echo
// selector emptied. Once it has been painted for the first time, in one step: the listing
// of the directory starts (on a worker), the directory tree gets its model, the echo
// list is read from the Olvane configuration beside the window (when both paths are set);
// neither may delay the window's first appearance. The dialogs are made only when first
// opened (see MainWindow). done()
// follows once all of it, the reading included, is over.
class StartupSequence : public QObject {
    Q_OBJECT
public:
    struct Parts {
        FileBrowser& browser;
        EchoSelector& echoes;
        StatusNotes& notes;
        const SettingsStore& settings;
        const CodePages& pages;
    };
    explicit StartupSequence(Parts parts, QObject* parent = nullptr);
    ~StartupSequence() override;

    // Before the window is shown.
    void run();
    // The window has been painted for the first time.
    void windowPainted();
    bool isDone() const { return done_; }

signals:
    void done();
    // The echo list of the configuration has been read.
    void echoesRead(std::shared_ptr<const dresk::EchoSearch> echoes);

private:
    // The echo list, and the search over it, as the worker made them.
    struct Echoes {
        EchoesLoad load;
        std::shared_ptr<const EchoSearch> search;
    };
    void echoesLoaded();
    void finishIfDone();

    Parts parts_;
    // The echo list is read on a thread of its own: the toolkit's shared pool also serves
    // the painting of the window.
    QThreadPool reader_;
    QFutureWatcher<WorkerResult<Echoes>> echoLoad_;
    bool painted_ = false;
    bool loadingEchoes_ = false;
    bool done_ = false;
};

} // namespace dresk
