#include "ui/main/StartupSequence.h"

#include "catalogue/EchoList.h"
#include "catalogue/EchoSearch.h"
#include "ui/common/PathBytes.h"
#include "ui/common/SettingsStore.h"
#include "ui/echoes/EchoSelector.h"
#include "ui/main/FileBrowser.h"
#include "ui/main/StatusNotes.h"

#include <cstring>

namespace dresk {

StartupSequence::StartupSequence(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    reader_.setMaxThreadCount(1);
    connect(&echoLoad_, &QFutureWatcher<WorkerResult<Echoes>>::finished, this,
            &StartupSequence::echoesLoaded);
}

StartupSequence::~StartupSequence() {
    echoLoad_.waitForFinished();
}

void StartupSequence::run() {
    const std::string& remembered = parts_.settings.profile().settings().lastDirectory;
    if (!remembered.empty())
        parts_.browser.restore(remembered);
    parts_.echoes.clear();
}

void StartupSequence::windowPainted() {
    if (painted_)
        return;
    painted_ = true;
    // A directory of 100,000 files takes a processor for some 70 ms; read beside the window's
    // construction and first paint, it held the window up on a machine of two processors.
    parts_.browser.listingsMayStart();
    parts_.browser.fillTree();
    const Profile& profile = parts_.settings.profile();
    if (profile.missingPaths(true).empty()) {
        // Relative paths are resolved against the directory shown, as the processor will.
        // A configuration of a million lines takes a processor for a third of a second,
        // which the window's first appearance must not share.
        loadingEchoes_ = true;
        echoLoad_.setFuture(runOnWorker(
            &reader_, [profile, base = nativePathBytes(parts_.browser.shownDirectory())] {
                Echoes echoes{profile.loadEchoes(base), nullptr};
                echoes.search = std::make_shared<const EchoSearch>(echoes.load.echoes);
                return echoes;
            }));
    }
    finishIfDone();
}

void StartupSequence::echoesLoaded() {
    loadingEchoes_ = false;
    const WorkerResult<Echoes> result = echoLoad_.result();
    if (!result.ok()) {
        parts_.notes.startupNote(tr("Не удалось прочитать конфигурацию: %1").arg(result.error));
        finishIfDone();
        return;
    }
    const std::shared_ptr<const EchoSearch>& echoes = result.value->search;
    EchoSelector& selector = parts_.echoes;
    // The user may have typed an echo of their own meanwhile; it stays.
    const QString typed = selector.currentText();
    selector.setEchoes(echoes, parts_.pages);
    emit echoesRead(echoes);
    selector.selectPreferred(parts_.settings.profile().settings().preferredEcho);
    if (!typed.isEmpty() && selector.selectedIndex() < 0)
        selector.setCurrentText(typed);
    if (!result.value->load.problems.empty()) {
        QStringList notes;
        for (const ProfileProblem& problem : result.value->load.problems)
            notes << QStringLiteral("%1 (%2)").arg(
                pathText(problem.subject), QString::fromLocal8Bit(std::strerror(problem.error)));
        parts_.notes.startupNote(tr("Не удалось прочитать конфигурацию: %1").arg(notes.join("; ")));
    }
    finishIfDone();
}

void StartupSequence::finishIfDone() {
    if (done_ || !painted_ || loadingEchoes_)
        return;
    done_ = true;
    emit done();
}

} // namespace dresk
