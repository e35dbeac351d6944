#pragma once

#include "hatch/SendWorkflow.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

namespace dresk {

// Keeps the window painting while files are hatched. A send that takes longer than half a
// second shows a modal progress dialog ("file i of n") whose cancel button stops the send
// before the next file; a processor already running is left to finish.
class SendProgress : public SendObserver {
public:
    explicit SendProgress(QWidget* parent);
    ~SendProgress() override;

    void starting(std::size_t index, std::size_t count, const std::string& path) override;
    bool cancelRequested() override;
    void idle() override;

    static constexpr int kShowAfterMs = 500;

private:
    void showDialog();
    QWidget* parent_;
    QElapsedTimer clock_;
    std::unique_ptr<QProgressDialog> dialog_;
    QString label_;
    int value_ = 0;
    int maximum_ = 0;
    bool cancelled_ = false;
};

} // namespace dresk
