// Starts the way dresk starts (application object, the three windows, the main one shown),
// waits until the main window is shown and its file list is filled, then leaves with 0.
// Prints the counts to stderr so that a run on the wrong profile is noticed.
#include "app/DreskApplication.h"
#include "ui/FileList.h"
#include "ui/Main_unit.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>

#include <cstdio>

int main(int argc, char** argv) {
    dresk::DreskApplication app(argc, argv);
    dresk::Windows windows;
    dresk::Tmainform& mainform = *windows.mainform;
    mainform.show();

    // Gives up after a minute so that a broken profile cannot hang a timing run.
    QElapsedTimer waited;
    waited.start();
    int status = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        const bool up = mainform.isVisible() && mainform.windowHandle() != nullptr &&
                        mainform.windowHandle()->isExposed();
        if (up && mainform.fileList().count() > 0) {
            poll.stop();
            app.quit();
        } else if (waited.elapsed() > 60000) {
            std::fprintf(stderr, "dresk-startup: the main window did not come up\n");
            status = 1;
            poll.stop();
            app.quit();
        }
    });
    poll.start(0);
    app.exec();

    const auto* echoes = mainform.findChild<QComboBox*>(QStringLiteral("fileecho"));
    std::fprintf(stderr, "files %d echoes %d\n", mainform.fileList().count(),
                 echoes != nullptr ? echoes->count() : -1);
    return status;
}
