#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class AboutDialog;
}

namespace dresk {

// What the program is for; created once, shown modally and hidden again.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

private slots:
    void onCloseClicked();

private:
    std::unique_ptr<Ui::AboutDialog> ui_;
};

} // namespace dresk
