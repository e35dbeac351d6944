#pragma once

#include "settings/Settings.h"

#include <QDialog>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Ui {
class SettingsDialog;
}
class QFileDialog;
class QLineEdit;

namespace dresk {

class EchoLookup;
class SettingsStore;
class WatchRulesPage;

// The settings a sysop changes, on pages: the paths of the Olvane configuration and of kelto,
// the code pages, the descriptions, the guard against sending again and the language. Each
// page says whether its changes take effect at once or at the next start. Created once and
// hidden when closed, so that what was typed stays until the program ends, saved or not.
// Saving writes only the entries that changed.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(SettingsStore& settings, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // The configuration's echoes, which the rules of watched folders must name.
    void setEchoes(std::shared_ptr<const EchoLookup> echoes);

private slots:
    // Handlers, named after their controls and events.
    void fillFields();
    void onBrowseConfigClicked();
    void onBrowseKeltoClicked();
    void onSaveClicked();
    void checkCodePages();

private:
    // What the list of the descriptions' code page shows for a page found for each file.
    static QString automaticText();

    std::unique_ptr<Ui::SettingsDialog> ui_;
    SettingsStore& settings_;
    bool saving_ = false;
    QFileDialog* fileDialog(QFileDialog*& dialog, const char* name, const QString& title,
                            const QString& filter);
    void browse(QFileDialog* dialog, QLineEdit* field);
    // The entries whose value in the dialog differs from what dresk.ini holds now.
    std::vector<std::pair<SettingKey, std::string>> changedEntries() const;

    WatchRulesPage* rules_ = nullptr;
    QFileDialog* openconfig_ = nullptr;
    QFileDialog* openkelto_ = nullptr;
};

} // namespace dresk
