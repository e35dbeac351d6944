#include "ui/Options.h"

#include "settings/SettingsFile.h"
#include "ui/Messages.h"
#include "ui_Options.h"

#include <QFile>
#include <QFileDialog>

namespace dresk {

namespace {
std::string bytesOf(const QString& text) {
    return QFile::encodeName(text).toStdString();
}
QString textOf(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}
} // namespace

Toptionsform::Toptionsform(std::string startDirectory, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Toptionsform>()),
      startDirectory_(std::move(startDirectory)) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    openconfig_ =
        new QFileDialog(this, QStringLiteral("Укажите размещение конфигурационного файла olvane"));
    openconfig_->setObjectName(QStringLiteral("openconfig"));
    openconfig_->setFileMode(QFileDialog::ExistingFile);
    openkelto_ = new QFileDialog(this, QStringLiteral("Укажите размещение kelto.exe"));
    openkelto_->setObjectName(QStringLiteral("openkelto"));
    openkelto_->setFileMode(QFileDialog::ExistingFile);
#ifdef Q_OS_WIN
    openkelto_->setNameFilter(QStringLiteral("kelto (kelto*.exe)"));
#else
    openkelto_->setNameFilter(QStringLiteral("kelto (kelto*)"));
#endif

    connect(ui_->browseconfig, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { browseconfigClick(); }); });
    connect(ui_->browsekelto, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { browsekeltoClick(); }); });
    connect(ui_->save, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { saveClick(); }); });
    guarded(this, [this] { FormCreate(); });
}

Toptionsform::~Toptionsform() = default;

void Toptionsform::FormCreate() {
    const auto file = SettingsFile::inDirectory(startDirectory_);
    ui_->configpath->setText(textOf(file.read("path", "config")));
    ui_->keltopath->setText(textOf(file.read("path", "kelto")));
}

void Toptionsform::browseconfigClick() {
    if (openconfig_->exec() == QDialog::Accepted && !openconfig_->selectedFiles().isEmpty())
        ui_->configpath->setText(openconfig_->selectedFiles().first());
}

void Toptionsform::browsekeltoClick() {
    if (openkelto_->exec() == QDialog::Accepted && !openkelto_->selectedFiles().isEmpty())
        ui_->keltopath->setText(openkelto_->selectedFiles().first());
}

void Toptionsform::saveClick() {
    // Stored as typed: a field of spaces counts as filled.
    if (ui_->configpath->text().isEmpty() || ui_->keltopath->text().isEmpty()) {
        showMessage(this, QStringLiteral("Вы должны указать пути к конфигурационному файлу "
                                         "olvane и файлу kelto.exe!"));
        return;
    }
    auto file = SettingsFile::inDirectory(startDirectory_);
    file.write("path", "config", bytesOf(ui_->configpath->text()));
    file.write("path", "kelto", bytesOf(ui_->keltopath->text()));
    accept();
}

} // namespace dresk
