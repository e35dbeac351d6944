// Starts the way dresk starts (the language of the start directory, the three windows, the
// main one shown) and reports two moments of its start-up on standard output (see
// bench/support/StartupReport.h for the line):
//
//   mapped  the main window is exposed on the display and painted (the end of its first
//           Expose event);
//   filled  mapped, and nothing is being read any more: the file list holds the remembered
//           directory and the echo selector the echo list.
//
// usage: dresk-startup [--until mapped|filled]
//   --until  the moment to leave at, with status 0 (default: filled). Leaving at "mapped"
//            lets a whole-process timing stop there; the reading goes on until then.
//
// Prints the counts of files and echoes shown to standard error, so that a run on the wrong
// profile is noticed. Gives up with status 1 when the window is not filled within two
// minutes.
#include "app/DreskApplication.h"
#include "bench/support/ExposeMoment.h"
#include "bench/support/IdleMoment.h"
#include "bench/support/StartupReport.h"
#include "ui/browser/FileList.h"
#include "ui/main/MainWindow.h"

#include <QComboBox>
#include <QDir>
#include <QLocale>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    dresk::DreskApplication app(argc, argv);
    bool untilMapped = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--until") == 0 && i + 1 < argc &&
            (std::strcmp(argv[i + 1], "mapped") == 0 || std::strcmp(argv[i + 1], "filled") == 0)) {
            untilMapped = std::strcmp(argv[++i], "mapped") == 0;
        } else {
            std::fprintf(stderr, "usage: %s [--until mapped|filled]\n", argv[0]);
            return 2;
        }
    }

    dresk::Profile profile = dresk::openProfileHere();
    app.useStartupLanguage(profile.settings(), QLocale::system().name());
    dresk::Windows windows(std::move(profile));
    dresk::MainWindow& mainform = *windows.mainform;
    dresk::bench::ExposeMoment mapped(mainform, [&](std::int64_t at) {
        dresk::bench::reportMoment("mapped", at);
        if (untilMapped)
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    mainform.show();

    dresk::bench::IdleMoment filled([&] { return mapped.isReached() && !mainform.isLoading(); },
                                    [&](std::int64_t at) {
                                        if (untilMapped)
                                            return;
                                        dresk::bench::reportMoment("filled", at);
                                        app.quit();
                                    });

    int status = 0;
    QTimer::singleShot(120000, &app, [&] {
        std::fprintf(stderr, "dresk-startup: the main window was not filled in two minutes\n");
        status = 1;
        app.quit();
    });
    app.exec();

    const auto* echoes = mainform.findChild<QComboBox*>(QStringLiteral("fileecho"));
    std::fprintf(stderr, "files %d echoes %d\n", mainform.fileList().count(),
                 echoes != nullptr ? echoes->count() : -1);
    return status;
}
