#pragma once

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

namespace dresk {

class Taboutform;
class Tmainform;
class Toptionsform;

// The application object: what escapes an event handler is shown by the standard error
// display and the event loop goes on.
class DreskApplication : public QApplication {
public:
    DreskApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The three windows of a run, created once in this order: the main window (whose creation
// is the start-up load), the settings dialog, the about box.
struct Windows {
    std::unique_ptr<Tmainform> mainform;
    std::unique_ptr<Toptionsform> optionsform;
    std::unique_ptr<Taboutform> aboutform;

    Windows();
    ~Windows();
};

// The program: creates the windows, shows the main one with files (paths given on the
// command line, absolute or relative to the current directory) selected, and runs the event
// loop. SIGTERM and SIGINT end it as closing the window does, stopping a send first.
int runDresk(DreskApplication& app, const std::vector<std::string>& files = {});

} // namespace dresk
