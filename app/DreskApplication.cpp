#include "app/DreskApplication.h"

#include "base/Ascii.h"
#include "base/Paths.h"
#include "base/StopRequests.h"

#include "ui/common/Messages.h"
#include "ui/common/PathBytes.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/SettingsDialog.h"
#include "ui/main/MainWindow.h"

#include "dresk_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QTimer>
#include <exception>

namespace dresk {

Language chooseLanguage(const QString& localeName, const std::string& setting) {
    if (const std::optional<Language> named = languageNamed(setting))
        return *named;
    return QLocale(localeName).language() == QLocale::English ? Language::English
                                                              : Language::Russian;
}

DreskApplication::DreskApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("dresk"));
    setApplicationVersion(QStringLiteral(DRESK_VERSION));
    setQuitOnLastWindowClosed(true);
    setLanguage(Language::Russian);
}

void DreskApplication::setLanguage(Language language) {
    // At start the language is chosen twice (Russian with the application object, then the
    // one the settings choose); loading the toolkit's translations again for the same language
    // would only cost the start.
    if (languageSet_ && language == language_)
        return;
    languageSet_ = true;
    removeTranslator(&program_);
    removeTranslator(&toolkit_);
    language_ = language;
    // The texts are written in Russian: only another language needs the program's own
    // translation. The toolkit's dialogs (file choosers, input boxes) should speak the same
    // language, where the system has its translations installed.
    if (language == Language::English && program_.load(QStringLiteral(":/i18n/dresk_en.qm")))
        installTranslator(&program_);
    // Where the toolkit is installed, or in translations/ beside the program, where a
    // program unpacked with its own copy of the toolkit (Windows) keeps them.
    const QLocale locale(language == Language::English ? QLocale::English : QLocale::Russian);
    for (const QString& dir : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               applicationDirPath() + QStringLiteral("/translations")})
        if (toolkit_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
            installTranslator(&toolkit_);
            break;
        }
}

QString DreskApplication::useStartupLanguage(const Settings& settings, const QString& localeName) {
    const std::string& setting = settings.language;
    setLanguage(chooseLanguage(localeName, setting));
    if (setting.empty() || languageNamed(setting))
        return {};
    return QCoreApplication::translate("dresk::DreskApplication",
                                       "В dresk.ini, раздел [options], указан неизвестный язык: "
                                       "%1 (возможны ru и en). Язык выбран по настройкам "
                                       "системы.")
        .arg(QString::fromLocal8Bit(setting));
}

bool DreskApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showStandardError(activeWindow(), error);
    } catch (...) {
        showStandardError(activeWindow(), QCoreApplication::translate("dresk::DreskApplication",
                                                                      "Неизвестная ошибка."));
    }
    return false;
}

Profile openProfileHere() {
    std::string startDirectory = currentDirectory();
    if (startDirectory.empty()) // a directory removed under us: what the toolkit knows of it
        startDirectory = nativePathBytes(QDir::currentPath());
    return Profile::open(std::move(startDirectory));
}

Windows::Windows() : Windows(openProfileHere()) {}

Windows::Windows(Profile profile) : mainform(std::make_unique<MainWindow>(std::move(profile))) {}

Windows::~Windows() = default;

SettingsDialog* Windows::settingsDialog() const {
    return mainform->settingsDialog();
}

AboutDialog* Windows::aboutDialog() const {
    return mainform->aboutDialog();
}

int runDresk(DreskApplication& app, const std::vector<std::string>& files) {
    try {
        Profile profile = openProfileHere();
        // The language comes first: the windows take their texts when they are made.
        const QString languageNote =
            app.useStartupLanguage(profile.settings(), QLocale::system().name());
        Windows windows(std::move(profile));
        MainWindow* mainform = windows.mainform.get();
        // SIGTERM (the session ends, a service manager stops us) and SIGINT come in as a
        // request to quit, so that a send under way stops its processor and deletes nothing
        // unsent. They arrive on a thread of their own, which stops before the windows go;
        // the window hears of them in its event loop.
        const StopRequests stopRequests([mainform] {
            QMetaObject::invokeMethod(
                mainform, [mainform] { mainform->requestQuit(); }, Qt::QueuedConnection);
        });
        // The main window is the program: once it has closed for good, the program ends,
        // whatever else is still open. At the end of the desktop session it closes as on
        // SIGTERM.
        QObject::connect(mainform, &MainWindow::closed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        QObject::connect(&app, &QGuiApplication::commitDataRequest, mainform,
                         [mainform](QSessionManager&) { mainform->requestQuit(); });
        mainform->show();
        if (!languageNote.isEmpty())
            QTimer::singleShot(0, mainform,
                               [mainform, languageNote] { showMessage(mainform, languageNote); });
        if (!files.empty()) {
            std::vector<std::string> paths;
            for (const std::string& file : files)
                paths.push_back(absolutePath(file));
            windows.mainform->showFiles(paths);
        }
        app.exec();
    } catch (const std::exception& error) {
        showFatalError(error);
    }
    // The program ends with 0 whatever happened; what went wrong has been shown.
    return 0;
}

} // namespace dresk
