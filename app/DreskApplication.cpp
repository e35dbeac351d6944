#include "app/DreskApplication.h"

#include "ui/About.h"
#include "ui/Main_unit.h"
#include "ui/Messages.h"
#include "ui/Options.h"

#include "dresk_version.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QTranslator>
#include <cerrno>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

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
        showStandardError(activeWindow(), QCoreApplication::translate("dresk::DreskApplication",
                                                                      "Неизвестная ошибка."));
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

namespace {

int quitPipe[2] = {-1, -1};

void onQuitSignal(int) {
    const char byte = 1;
    // Only async-signal-safe calls here; the window learns of it through its event loop.
    [[maybe_unused]] const ssize_t ignored = ::write(quitPipe[1], &byte, 1);
}

// SIGTERM (the session ends, a service manager stops us) and SIGINT come in as a request
// to quit, so that a send under way stops its processor and deletes nothing unsent.
void watchQuitSignals(Tmainform* mainform) {
    if (quitPipe[0] < 0 && ::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, mainform);
    QObject::connect(notifier, &QSocketNotifier::activated, mainform, [mainform] {
        char drained[16];
        while (::read(quitPipe[0], drained, sizeof drained) > 0) {
        }
        mainform->requestQuit();
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path.front() == '/')
        return path;
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return path;
        buffer.resize(buffer.size() * 2);
    }
    const std::string cwd = buffer.data();
    return cwd == "/" ? "/" + path : cwd + "/" + path;
}

} // namespace

int runDresk(DreskApplication& app, const std::vector<std::string>& files) {
    try {
        Windows windows;
        watchQuitSignals(windows.mainform.get());
        windows.mainform->show();
        if (!files.empty()) {
            std::vector<std::string> paths;
            for (const std::string& file : files)
                paths.push_back(absolutePath(file));
            guarded(windows.mainform.get(), [&] { windows.mainform->showFiles(paths); });
        }
        app.exec();
    } catch (const std::exception& error) {
        showStandardError(nullptr, error);
    }
    // The program ends with 0 whatever happened; what went wrong has been shown.
    return 0;
}

} // namespace dresk
