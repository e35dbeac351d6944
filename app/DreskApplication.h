#pragma once

#include "profile/Profile.h"
#include "settings/Language.h"

#include <QApplication>
#include <QString>
#include <QTranslator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dresk {

class AboutDialog;
class MainWindow;
class SettingsDialog;

// The language of the windows: the one setting names, else English for a locale whose
// language is English ("en_GB.UTF-8") and Russian for any other, the C locale included.
Language chooseLanguage(const QString& localeName, const std::string& setting);

// The application object. What escapes an event handler is shown by the standard error
// display and the event loop goes on: a last resort for what nobody expected, since errors a
// user can cause are shown by the code that asked for the work.
class DreskApplication : public QApplication {
public:
    // Speaks Russian until setLanguage says otherwise.
    DreskApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Installs the translations of language, in place of those installed before: the
    // program's own texts (embedded in the program) and the toolkit's, which the file
    // choosers and input boxes use (where the system has them). Windows created afterwards
    // speak it.
    void setLanguage(Language language);
    Language language() const { return language_; }

    // Speaks the language settings choose: [options] language= of dresk.ini, else the
    // locale's (see chooseLanguage). Returns a note for the user, in that language, when the
    // setting names no language dresk speaks; empty otherwise.
    QString useStartupLanguage(const Settings& settings, const QString& localeName);

private:
    Language language_ = Language::Russian;
    bool languageSet_ = false;
    QTranslator program_;
    QTranslator toolkit_;
};

// The windows of a run: the main window (whose creation is the start-up load), and the
// settings dialog and the about box, which belong to it and are made the first time they
// are opened or asked for here.
struct Windows {
    std::unique_ptr<MainWindow> mainform;

    // Started in the current directory, with its dresk.ini.
    Windows();
    explicit Windows(Profile profile);
    ~Windows();

    SettingsDialog* settingsDialog() const;
    AboutDialog* aboutDialog() const;
};

// The profile of the current directory, opened once at start.
Profile openProfileHere();

// The program: chooses the language from the current directory's dresk.ini and the locale,
// creates the windows, shows the main one with files (paths given on the command line,
// absolute or relative to the current directory) selected, and runs the event loop. SIGTERM
// and SIGINT end it as closing the window does, stopping a send first.
int runDresk(DreskApplication& app, const std::vector<std::string>& files = {});

} // namespace dresk
