#pragma once

#include <QDialog>
#include <memory>
#include <string>

namespace Ui {
class Toptionsform;
}
class QFileDialog;

namespace dresk {

// The paths of the Olvane configuration and of kelto. Created once and hidden when closed,
// so that what was typed stays until the program ends, saved or not.
class Toptionsform : public QDialog {
    Q_OBJECT
public:
    explicit Toptionsform(std::string startDirectory, QWidget* parent = nullptr);
    ~Toptionsform() override;

    void FormCreate();
    void browseconfigClick();
    void browsekeltoClick();
    void saveClick();

private:
    std::unique_ptr<Ui::Toptionsform> ui_;
    std::string startDirectory_;
    QFileDialog* openconfig_;
    QFileDialog* openkelto_;
};

} // namespace dresk
