// The floor for start-up: an application object and one window with one label, shown.
// Reports the moment it is exposed on the display and painted ("mapped": the end of its
// first Expose event; the line of bench/support/StartupReport.h) and leaves.
#include "bench/support/ExposeMoment.h"
#include "bench/support/StartupReport.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("dresk"), &window));
    dresk::bench::ExposeMoment mapped(window, [&app](std::int64_t at) {
        dresk::bench::reportMoment("mapped", at);
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    window.show();

    return app.exec();
}
