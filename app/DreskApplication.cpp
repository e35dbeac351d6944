#include "app/DreskApplication.h"

#include "ui/About.h"
#include "ui/Main_unit.h"
#include "ui/Messages.h"
#include "ui/Options.h"

#include "dresk_version.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <exception>

namespace dresk {

DreskApplication::DreskApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("dresk"));
    setApplicationVersion(QStringLiteral(DRESK_VERSION));
    setQuitOnLastWindowClosed(true);
    // The program speaks Russian whatever the locale; the toolkit's own dialogs (file
    // choosers, input boxes) should too, where the translations are installed.
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
}

bool DreskApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showStandardError(activeWindow(), error);
    } catch (...) {
        showStandardError(activeWindow(), QStringLiteral("Неизвестная ошибка."));
    }
    return false;
}

Windows::Windows() {
    mainform = std::make_unique<Tmainform>();
    optionsform =
        std::make_unique<Toptionsform>(mainform->startupSettings().startDirectory, mainform.get());
    aboutform = std::make_unique<Taboutform>(mainform.get());
    mainform->setDialogs(optionsform.get(), aboutform.get());
}

// The dialogs are children of the main window and, declared after it, go before it: the
// window has none of them left to destroy a second time.
Windows::~Windows() = default;

int runDresk(DreskApplication& app) {
    try {
        Windows windows;
        windows.mainform->show();
        app.exec();
    } catch (const std::exception& error) {
        showStandardError(nullptr, error);
    }
    // The program ends with 0 whatever happened; what went wrong has been shown.
    return 0;
}

} // namespace dresk
