/*
 * Lets the user enter two paths, one to the olvane configuration and one to kelto, and stores them
 * in the settings file of the start directory. The fields are filled once, during construction,
 * and then change by typing or through a file dialog. Nothing reaches the file until save is
 * pressed with both fields filled.
 */
#include "ui/Options.h"

#include "settings/SettingsFile.h"
#include "ui/Messages.h"
#include "ui/PathBytes.h"
#include "ui_Options.h"

#include <QFileDialog>

namespace dresk {

Toptionsform::Toptionsform(std::string startDirectory, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Toptionsform>()),
      startDirectory_(std::move(startDirectory)) {
    // Creates the widgets, so it has to come before the connections and before FormCreate() fills
    // the fields.
    ui_->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    connect(ui_->browseconfig, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { browseconfigClick(); }); });
    connect(ui_->browsekelto, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { browsekeltoClick(); }); });
    connect(ui_->save, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { saveClick(); }); });
    guarded(this, [this] { FormCreate(); });
}

// Defined here, where ui_Options.h makes the Ui type complete, as unique_ptr needs in order to
// delete it.
Toptionsform::~Toptionsform() = default;

void Toptionsform::FormCreate() {
    const auto file = SettingsFile::inDirectory(startDirectory_);
    ui_->configpath->setText(pathText(file.read("path", "config")));
    ui_->keltopath->setText(pathText(file.read("path", "kelto")));
}

// The file dialogs are made on first use: building one costs more than the rest of the
// program's start, and most runs never browse.
QFileDialog* Toptionsform::fileDialog(QFileDialog*& dialog, const char* name, const QString& title,
                                      const QString& filter) {
    // dialog refers to the caller's own pointer, so the new object is remembered there and reused.
    // On later calls name, title and filter have no effect. The form is the parent and deletes it.
    if (dialog == nullptr) {
        dialog = new QFileDialog(this, title);
        dialog->setObjectName(QString::fromLatin1(name));
        dialog->setFileMode(QFileDialog::ExistingFile);
        if (!filter.isEmpty())
            dialog->setNameFilter(filter);
    }
    return dialog;
}

void Toptionsform::browse(QFileDialog* dialog, QLineEdit* field) {
    // exec() waits until the dialog is closed. Cancelling leaves the field as it was, and the
    // check for an empty list guards first().
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        field->setText(dialog->selectedFiles().first());
}

void Toptionsform::browseconfigClick() {
    browse(fileDialog(openconfig_, "openconfig",
                      Toptionsform::tr("Укажите размещение конфигурационного файла olvane"), {}),
           ui_->configpath);
}

void Toptionsform::browsekeltoClick() {
#ifdef Q_OS_WIN
    const QString filter = QStringLiteral("kelto (kelto*.exe)");
#else
    // Program files need no suffix here, so every name that begins with kelto is offered.
    const QString filter = QStringLiteral("kelto (kelto*)");
#endif
    browse(fileDialog(openkelto_, "openkelto", Toptionsform::tr("Укажите размещение kelto.exe"),
                      filter),
           ui_->keltopath);
}

void Toptionsform::saveClick() {
    // Stored as typed: a field of spaces counts as filled.
    if (ui_->configpath->text().isEmpty() || ui_->keltopath->text().isEmpty()) {
        showMessage(this, Toptionsform::tr("Вы должны указать пути к конфигурационному файлу "
                                           "olvane и файлу kelto.exe!"));
        // Leaves before the file is touched, with the form still open for the missing path.
        return;
    }
    auto file = SettingsFile::inDirectory(startDirectory_);
    // pathBytes() reverses the pathText() of FormCreate(), so a path left unedited goes back in
    // the same encoding.
    file.write("path", "config", pathBytes(ui_->configpath->text()));
    file.write("path", "kelto", pathBytes(ui_->keltopath->text()));
    accept();
}

} // namespace dresk
