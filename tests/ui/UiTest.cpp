#include "ui/UiTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <unistd.h>

namespace dresk::test {

QString withoutMnemonic(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        shown += caption[i];
    }
    return shown;
}

UiTest::UiTest() {
    previousDirectory_ = std::filesystem::current_path().string();
    std::filesystem::current_path(start.path());
}

UiTest::~UiTest() {
    windows.reset();
    std::filesystem::current_path(previousDirectory_);
}

Windows& UiTest::startProgram() {
    windows = std::make_unique<Windows>();
    windows->mainform->show();
    QApplication::processEvents();
    return *windows;
}

namespace {

// Watches for a modal widget of type T while action runs and hands it to handle once.
template <typename T>
void whileModal(const std::function<void()>& action, const std::function<void(T*)>& handle) {
    bool handled = false;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (handled)
            return;
        if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
            handled = true;
            handle(widget);
        }
    });
    watcher.start();
    action();
    watcher.stop();
}

} // namespace

QString UiTest::answerMessageBox(const std::function<void()>& action) {
    QString text;
    whileModal<QMessageBox>(action, [&](QMessageBox* box) {
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    return text;
}

QString UiTest::closeModal(const std::function<void()>& action, bool accept) {
    QString title;
    whileModal<QDialog>(action, [&](QDialog* dialog) {
        title = dialog->windowTitle();
        accept ? dialog->accept() : dialog->reject();
    });
    return title;
}

bool UiTest::whileModalDialog(const std::function<void()>& action,
                              const std::function<void(QDialog&)>& handle) {
    bool seen = false;
    whileModal<QDialog>(action, [&](QDialog* dialog) {
        seen = true;
        handle(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    return seen;
}

} // namespace dresk::test

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    dresk::DreskApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
