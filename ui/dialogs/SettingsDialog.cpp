#include "ui/dialogs/SettingsDialog.h"

#include "describe/DescriptionText.h"
#include "ui/common/Messages.h"
#include "ui/common/PathBytes.h"
#include "ui/common/SettingsStore.h"
#include "ui_SettingsDialog.h"

#include <QFileDialog>

namespace dresk {

SettingsDialog::SettingsDialog(SettingsStore& settings, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SettingsDialog>()), settings_(settings) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    connect(ui_->browseconfig, &QPushButton::clicked, this, &SettingsDialog::onBrowseConfigClicked);
    connect(ui_->browsekelto, &QPushButton::clicked, this, &SettingsDialog::onBrowseKeltoClicked);
    connect(ui_->save, &QPushButton::clicked, this, &SettingsDialog::onSaveClicked);
    FormCreate();
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::FormCreate() {
    const Settings& settings = settings_.current();
    ui_->configpath->setText(pathText(settings.configPath));
    ui_->keltopath->setText(pathText(settings.processorPath));
    ui_->desclen->setMaximum(int(kMaxDescriptionLength));
    ui_->desclen->setValue(int(settings.descriptionLength.value_or(kDefaultDescriptionLength)));
}

// The file dialogs are made on first use: building one costs more than the rest of the
// program's start, and most runs never browse.
QFileDialog* SettingsDialog::fileDialog(QFileDialog*& dialog, const char* name, const QString& title,
                                      const QString& filter) {
    if (dialog == nullptr) {
        dialog = new QFileDialog(this, title);
        dialog->setObjectName(QString::fromLatin1(name));
        dialog->setFileMode(QFileDialog::ExistingFile);
        if (!filter.isEmpty())
            dialog->setNameFilter(filter);
    }
    return dialog;
}

void SettingsDialog::browse(QFileDialog* dialog, QLineEdit* field) {
    // The dialog is asked without waiting for it; the chosen file fills the field.
    disconnect(dialog, &QFileDialog::fileSelected, nullptr, nullptr);
    connect(dialog, &QFileDialog::fileSelected, field, &QLineEdit::setText);
    dialog->open();
}

void SettingsDialog::onBrowseConfigClicked() {
    browse(fileDialog(openconfig_, "openconfig",
                      SettingsDialog::tr("Укажите размещение конфигурационного файла olvane"), {}),
           ui_->configpath);
}

void SettingsDialog::onBrowseKeltoClicked() {
#ifdef Q_OS_WIN
    const QString filter = QStringLiteral("kelto (kelto*.exe)");
#else
    const QString filter = QStringLiteral("kelto (kelto*)");
#endif
    browse(fileDialog(openkelto_, "openkelto", SettingsDialog::tr("Укажите размещение kelto.exe"),
                      filter),
           ui_->keltopath);
}

void SettingsDialog::onSaveClicked() {
    // Stored as typed: a field of spaces counts as filled.
    if (ui_->configpath->text().isEmpty() || ui_->keltopath->text().isEmpty()) {
        showMessage(this, SettingsDialog::tr("Вы должны указать пути к конфигурационному файлу "
                                           "olvane и файлу kelto.exe!"));
        return;
    }
    if (saving_)
        return;
    // config, then kelto; a refused write leaves the rest unwritten and the dialog open.
    saving_ = true;
    SettingsStore::Entries entries = {{keys::config, pathBytes(ui_->configpath->text())},
                                      {keys::kelto, pathBytes(ui_->keltopath->text())}};
    // The length goes into dresk.ini only once it is changed from what holds now.
    const auto length = static_cast<std::size_t>(ui_->desclen->value());
    if (length != settings_.current().descriptionLength.value_or(kDefaultDescriptionLength))
        entries.emplace_back(keys::descLength, std::to_string(length));
    settings_.write(std::move(entries), [this](bool written) {
        saving_ = false;
        if (written)
            accept();
        else
            showStandardError(this, settings_.writeErrorText());
    });
}

} // namespace dresk
