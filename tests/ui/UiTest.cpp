#include "ui/UiTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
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

DreskApplication& application() {
    return *static_cast<DreskApplication*>(QCoreApplication::instance());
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
    // The echo list and the remembered directory are read beside the window; a test looks
    // at the window once they are in.
    EXPECT_TRUE(waitUntil([this] { return !windows->mainform->isLoading(); }));
    return *windows;
}

namespace {

// Watches for a modal widget of type T that action brings up, while it runs (a dialog run
// with exec()) or once it has returned (one opened without waiting for it), and hands it to
// handle once.
template <typename T>
void whileModal(const std::function<void()>& action, const std::function<void(T*)>& handle) {
    bool handled = false;
    QWidget* const before = QApplication::activeModalWidget();
    auto look = [&] {
        if (handled || QApplication::activeModalWidget() == before)
            return;
        if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
            handled = true;
            handle(widget);
        }
    };
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, look);
    watcher.start();
    action();
    look();
    watcher.stop();
}

} // namespace

namespace {
// The answerer that answers: an inner one (waitUntil inside answerMessageBox) leaves the
// boxes to the outer, which keeps their texts.
MessageBoxAnswerer* activeAnswerer = nullptr;
} // namespace

MessageBoxAnswerer::MessageBoxAnswerer(Chooser choose) : choose_(std::move(choose)) {
    if (activeAnswerer != nullptr)
        return;
    activeAnswerer = this;
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [this] { answer(); });
    timer->start();
    timer_.reset(timer);
}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    if (activeAnswerer == this)
        activeAnswerer = nullptr;
}

void MessageBoxAnswerer::answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible())
        return;
    texts_ << box->text();
    QAbstractButton* button = choose_ ? choose_(*box) : nullptr;
    if (button == nullptr)
        button = box->button(QMessageBox::Ok);
    if (button == nullptr)
        button = box->defaultButton();
    if (button == nullptr && !box->buttons().isEmpty())
        button = box->buttons().first();
    if (button != nullptr)
        button->click();
    else
        box->reject();
}

QString UiTest::answerMessageBox(const std::function<void()>& action) {
    MessageBoxAnswerer answerer;
    action();
    // A box opened with open() rather than exec() is still up once action has returned.
    (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 2000);
    return answerer.texts().join(QStringLiteral("\n\n"));
}

QString UiTest::waitForMessageBox(const std::function<void()>& action, int timeoutMs) {
    MessageBoxAnswerer answerer;
    action();
    (void)QTest::qWaitFor([&] { return !answerer.texts().isEmpty(); }, timeoutMs);
    (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 2000);
    return answerer.texts().join(QStringLiteral("\n\n"));
}

void UiTest::settle() const {
    EXPECT_TRUE(waitUntil([this] { return !windows->mainform->isLoading(); }));
}

bool UiTest::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    MessageBoxAnswerer answerer;
    return QTest::qWaitFor(done, timeoutMs);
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
