#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class SettingsDialog;
}
class QFileDialog;
class QLineEdit;

namespace dresk {

class SettingsStore;

// The paths of the Olvane configuration and of kelto. Created once and hidden when closed,
// so that what was typed stays until the program ends, saved or not.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(SettingsStore& settings, QWidget* parent = nullptr);
    ~SettingsDialog() override;

private slots:
    // Handlers, named after their controls and events.
    void FormCreate();
    void onBrowseConfigClicked();
    void onBrowseKeltoClicked();
    void onSaveClicked();

private:
    std::unique_ptr<Ui::SettingsDialog> ui_;
    SettingsStore& settings_;
    bool saving_ = false;
    QFileDialog* fileDialog(QFileDialog*& dialog, const char* name, const QString& title,
                            const QString& filter);
    void browse(QFileDialog* dialog, QLineEdit* field);

    QFileDialog* openconfig_ = nullptr;
    QFileDialog* openkelto_ = nullptr;
};

} // namespace dresk
