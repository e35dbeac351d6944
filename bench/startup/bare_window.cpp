// The floor for start-up: an application object and one window with one label, shown.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("dresk"), &window));
    window.show();

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (window.isVisible() && window.windowHandle() != nullptr &&
            window.windowHandle()->isExposed()) {
            poll.stop();
            app.quit();
        }
    });
    poll.start(0);
    return app.exec();
}
