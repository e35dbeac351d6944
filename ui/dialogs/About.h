#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class Taboutform;
}

namespace dresk {

// What the program is for; created once, shown modally and hidden again.
class Taboutform : public QDialog {
    Q_OBJECT
public:
    explicit Taboutform(QWidget* parent = nullptr);
    ~Taboutform() override;

private slots:
    void SpeedButton1Click();

private:
    std::unique_ptr<Ui::Taboutform> ui_;
};

} // namespace dresk
